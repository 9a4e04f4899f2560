/*
 * Builds and tears down a chip with its text labels, and keeps its name, numbers and clock
 * divisors. Construction first fixes the geometry, then InitDefaults takes numbers from the chips
 * the manager lists and creates the labels that show them. The number labels carry the chip's
 * object id, by which their callbacks find the chip again and store an accepted edit through the
 * ordinary setters, so label and field change together. The chopper divisor lookups all search one
 * shared, sorted table.
 */
#include "chip/chip.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include <QLineEdit>

#include "chip/ChipManager.h"
#include "chip/UniqueNames.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"

namespace {

ChipManager* manager()
{
    return Singleton<ChipManager>::Instance();
}

// Leading decimal digits (with a sign) as an integer; 0 when there are none.
int leadingInt(const std::string& text)
{
    // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for an overflow
    // of this text.
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    // The sign of v picks the limit, because strtol itself saturates: 99999999999 becomes INT_MAX
    // whether long has 32 or 64 bits.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return v < 0 ? INT_MIN : INT_MAX;
    return int(v);
}

// Null for an id that belongs to another kind of object; the label callbacks then refuse the edit.
chip* chipOfId(int id)
{
    return dynamic_cast<chip*>(Drawable::GetObjectById(id));
}

} // namespace

// Chopper divisors

const std::vector<ChopperDivisor>& chip::ChopperDivisorTable()
{
    // The static's initializer runs once, at the first call; later calls return the same vector.
    static const std::vector<ChopperDivisor> table = [] {
        // Each product once, with the first code pair that gives it, in ascending order.
        auto f = [](int n) { return n == 0 ? 1 : 2 * n; };
        // Code 0 stands for factor 1 and code n for 2n, so 255 gives 510, the largest factor.
        constexpr int kMaxProduct = 510 * 510;
        std::vector<int32_t> first(kMaxProduct + 1, -1); // 256 i + j of the first pair
        for (int i = 0; i <= 255; ++i)
            for (int j = 0; j <= 255; ++j) {
                // The first pair wins: product 4 is reached by (0, 2) and stored as 2, and the
                // later (1, 1) leaves it alone. Dividing by 256 gives back i = 0, the remainder j
                // = 2.
                int32_t& code = first[size_t(f(i) * f(j))];
                if (code < 0)
                    code = 256 * i + j;
            }
        std::vector<ChopperDivisor> out;
        // Walking the products upwards leaves the table sorted, which the binary search in
        // FindChopperDivisorIndex relies on.
        for (size_t product = 1; product < first.size(); ++product)
            if (first[product] >= 0)
                out.push_back(ChopperDivisor{int32_t(product), first[product] / 256, first[product] % 256});
        return out;
    }();
    return table;
}

ChopperDivisor chip::FindChopperDivisorCodes(int divisor) const
{
    int i = FindChopperDivisorIndex(divisor);
    // A divisor that is not in the table gives a record of zeros, recognisable because every table
    // entry has a divisor of at least 1.
    return i < 0 ? ChopperDivisor{} : ChopperDivisorTable()[size_t(i)];
}

int chip::FindChopperDivisorIndex(int divisor) const
{
    const auto& t = ChopperDivisorTable();
    // lower_bound stops at the first entry not below the divisor, so equality must still be
    // tested: 3 lands on the entry for 4 and gives -1.
    auto it = std::lower_bound(t.begin(), t.end(), divisor,
                               [](const ChopperDivisor& r, int d) { return r.divisor < d; });
    if (it == t.end() || it->divisor != divisor)
        return -1;
    return int(it - t.begin());
}

ChopperDivisor chip::GetDivisorTableEntry(int index) const
{
    const auto& t = ChopperDivisorTable();
    if (index < 0 || index >= int(t.size()))
        return {};
    return t[size_t(index)];
}

// Construction

chip::chip(int type, double x, double y)
{
    grafUtil = vemo::sheetHost().GetGrafUtil();
    SetSize(DPoint(20, 20));
    SetOffset(DPoint(0, 0));
    // The origin is the centre of the chip: half of the 20 by 20 size is added to the given
    // corner.
    SetOrigin(DPoint(x + 10, y + 10));
    SetSnappedOrigin(grafUtil ? grafUtil->SnapToPixel(GetOrigin()) : GetOrigin());
    SetSnappedSize(grafUtil ? grafUtil->SnapToPixel(GetSize()) : GetSize());
    // Must follow the size and origin, from which the name label is placed, and precede
    // SetChipName, which needs that label.
    InitDefaults();
    masterClock = vemo::sheetHost().GetDefaultFrequency();
    // 0.015625 is 1/64, matching the chopper divisor of 64 and system divisor of 1 set below.
    chopperClock = masterClock * 0.015625;
    clockDivisor = {4.0, 1.0, 8.0, 64.0};
    systemDivisor = 1.0;
    chopperDivisor = 64.0;
    outclk = 0;
    systemClock = masterClock;
    SetChipName(MakeUniqueChipName("chip", GetId()));
    chipType = type;
    resourceMeter.SetOwner(this);
    if (type >= 0 && type < kChipTypeCount)
        chipData.LoadConfigFile(GetChipName(), GetChipTypeName(type));
    else
        vemo::showMessage(
            vemo::MessageKind::Error,
            vemo::strFormat("The chip type %d is not known: the chip has no resources.\n", type));
    LoadIOCells();
}

void chip::InitDefaults()
{
    // Null labels let SetLoadOrder run below before any label exists, and make the first
    // DeleteIdLabels return at once.
    nameLabel = id1Label = id2Label = loadOrderLabel = nullptr;
    SetObjectType(DRAWABLE_CHIP);
    corrupted = false;
    SetLoadOrder(GetNextLoadOrder());
    id1 = FindUnusedId1();
    id2 = 255;
    nameLabel = Singleton<CNameEdit>::Instance()->CreateText(grafUtil);
    {
        EditableText::MeasureOnce once(*nameLabel);
        nameLabel->SetAlignment(3);
        nameLabel->SetScale(1.0);
        nameLabel->SetMaxLength(40);
        nameLabel->SetValidator(
            [](const std::string& text, int id) { return IsChipNameValid(text, id) != 0; });
        // With the chip's own id the validator skips this chip, so confirming an unchanged name is
        // not refused as a duplicate.
        nameLabel->SetValidatorData(GetId());
        nameLabel->SetHelpId(1515);
        nameLabel->SetPosition(GetOrigin() + GetOffset() + DPoint(0.0, GetSize().y / 2 + 0.2));
    }
    lowPower = false;
    dinEnable = false;
    cfgflgActivateEnable = true;
    promSupport = false;
    highlighted = false;
    router.reset();
    // Comes after id1, id2 and loadOrder are set, since the new labels take their text from them.
    setupChipIdsAndLoadOrderDisplayInfo();
    CreateNameLabelPaths();
}

chip::~chip()
{
    preDestroy();
    // The Exists tests here and below let a chip be destroyed after the singletons are gone.
    if (Singleton<ChipManager>::Exists() && manager()->ContainsChip(this))
        manager()->RemoveChip(this);
    vemo::deleteCamsOfChip(this);
    if (vemo::sheetHost().HasViewWindow())
        vemo::sheetHost().RemoveUnattachedAfterChipDeletion();
    router.reset();
    if (Singleton<CNameEdit>::Exists()) {
        CNameEdit* edit = Singleton<CNameEdit>::Instance();
        edit->DeleteText(nameLabel);
        DeleteIdLabels();
    }
    nameLabel = nullptr;
}

// Labels

EditableText* chip::makeNumberLabel(int value, int helpId, bool (*validator)(const std::string&, int))
{
    EditableText* label = Singleton<CNameEdit>::Instance()->CreateText(grafUtil);
    EditableText::MeasureOnce once(*label);
    label->SetAlignment(1);
    label->SetScale(2.0 / 3.0);
    // Three characters hold the largest accepted ID, 255, and the largest load order, 999.
    label->SetMaxLength(3);
    label->SetText(vemo::strFormat("%d", value));
    label->SetVisible(true);
    label->SetEditable(false);
    label->SetValidator(validator);
    label->SetValidatorData(GetId());
    label->SetHelpId(helpId);
    label->SetMenuItemsRemoved(true, false, true);
    return label;
}

void chip::setupChipIdsAndLoadOrderDisplayInfo()
{
    // Labels made before (a pasted chip gets new numbers) go first.
    DeleteIdLabels();
    id1Label = makeNumberLabel(id1, 1506, &chip::OnId1LabelEdited);
    id2Label = makeNumberLabel(id2, 1511, &chip::OnId2LabelEdited);
    loadOrderLabel = makeNumberLabel(loadOrder, 1513, &chip::OnLoadOrderLabelEdited);
}

void chip::DeleteIdLabels()
{
    // The load order label is created last, so it stands for all three; nulling them below makes a
    // repeated call do nothing.
    if (!loadOrderLabel)
        return;
    CNameEdit* edit = Singleton<CNameEdit>::Instance();
    edit->DeleteText(id1Label);
    edit->DeleteText(id2Label);
    edit->DeleteText(loadOrderLabel);
    id1Label = id2Label = loadOrderLabel = nullptr;
}

void chip::CreateNameLabelPaths()
{
    if (!nameLabel)
        return;
    // Clearing first keeps repeated calls from piling up paths. A 20 by 20 chip centred on (10,
    // 10) without offset gets anchors at x = 10, 20 and 0, all at y = 20.2.
    nameLabel->ClearTextPaths();
    DPoint c = GetOrigin() + GetOffset();
    double w = GetSize().x, h = GetSize().y;
    double y = c.y + h / 2 + 0.2;
    nameLabel->AddTextPath(new TextPath(3, DPoint(c.x, y)));
    nameLabel->AddTextPath(new TextPath(6, DPoint(c.x + w / 2, y)));
    nameLabel->AddTextPath(new TextPath(0, DPoint(c.x - w / 2, y)));
}

void chip::setLabelNumber(EditableText* label, int n)
{
    if (!label)
        return;
    // Invalidated before and after the change, so both the old and the new extent of the text are
    // repainted.
    label->Invalidate();
    label->SetText(vemo::strFormat("%d", n));
    label->Invalidate();
}

// Checks and stores in one step. Only leading digits count: "12x" sets 12 and the label is
// rewritten as "12", while text without a number reads as 0 and is refused.
bool chip::OnId1LabelEdited(const std::string& text, int userData)
{
    chip* c = chipOfId(userData);
    int n = leadingInt(text);
    if (!c || n <= 0 || n >= 256)
        return false;
    c->SetId1(n);
    return true;
}

bool chip::OnId2LabelEdited(const std::string& text, int userData)
{
    chip* c = chipOfId(userData);
    int n = leadingInt(text);
    if (!c || n <= 0 || n >= 256)
        return false;
    c->SetId2(n);
    return true;
}

bool chip::OnLoadOrderLabelEdited(const std::string& text, int userData)
{
    chip* c = chipOfId(userData);
    int n = leadingInt(text);
    // Text without a number reads as 0, which IsLoadOrderAvailable rejects as out of range.
    if (!c || !c->IsLoadOrderAvailable(n))
        return false;
    c->SetLoadOrder(n);
    return true;
}

// Identification

std::string chip::GetChipName() const
{
    // The label is the only store of the name, so a chip without one has an empty name.
    return nameLabel ? nameLabel->GetText() : std::string();
}

void chip::SetChipName(const std::string& name)
{
    if (nameLabel) {
        nameLabel->Invalidate();
        nameLabel->SetText(name);
        nameLabel->Invalidate();
    }
    vemo::sheetHost().UpdateMainWindow();
    vemo::sheetHost().SetModified();
}

std::string chip::GetChipTypeNameText() const
{
    if (chipType >= 0 && chipType < kChipTypeCount)
        return GetChipTypeName(chipType);
    return unknownTypeName_;
}

void chip::SetId1(int n)
{
    setLabelNumber(id1Label, n);
    id1 = n;
    vemo::sheetHost().UpdateMainWindow();
    vemo::sheetHost().SetModified();
}

void chip::SetId2(int n)
{
    setLabelNumber(id2Label, n);
    id2 = n;
    vemo::sheetHost().UpdateMainWindow();
    vemo::sheetHost().SetModified();
}

void chip::SetLoadOrder(int n)
{
    setLabelNumber(loadOrderLabel, n);
    loadOrder = n;
    vemo::sheetHost().UpdateMainWindow();
}

int chip::FindUnusedId1() const
{
    std::set<int> used;
    for (chip* c : manager()->GetChips())
        used.insert(c->id1);
    // Takes the lowest free number: with 1, 2 and 4 in use it returns 3. When all of 1 to 254 are
    // taken it falls back to 1, which is then a duplicate.
    for (int v = 1; v <= 254; ++v)
        if (!used.count(v))
            return v;
    return 1;
}

int chip::FindUnusedId2() const
{
    std::set<int> used;
    for (chip* c : manager()->GetChips())
        used.insert(c->id2);
    for (int v = 1; v <= 254; ++v)
        if (!used.count(v))
            return v;
    return 1;
}

int chip::GetNextLoadOrder() const
{
    int highest = 0;
    for (chip* c : manager()->GetChips())
        highest = std::max(highest, c->loadOrder);
    // Gaps are not refilled: orders 1 and 5 give 6, and with no chips the result is 1.
    return highest + 1;
}

bool chip::IsLoadOrderAvailable(int n) const
{
    if (n <= 0 || n > 999)
        return false;
    for (chip* c : manager()->GetChips())
        if (c != this && c->loadOrder == n)
            return false;
    return true;
}

// Clocks

double chip::GetClockDivisor(int i) const
{
    return i >= 0 && i < 4 ? clockDivisor[size_t(i)] : 0.0;
}

void chip::SetClockDivisor(int i, double d)
{
    if (i >= 0 && i < 4)
        clockDivisor[size_t(i)] = d;
}

double chip::GetCoreClockFrequency(int i) const
{
    double d = GetClockDivisor(i);
    // The zero test also covers a bad index, for which GetClockDivisor returns 0. A system clock
    // of 16000 with divisor 8 gives 2000.
    return d == 0.0 ? 0.0 : systemClock / d;
}

std::string chip::GetClipboardText()
{
    return vemo::strFormat("CHIP: %s\r\n", GetChipName().c_str());
}
