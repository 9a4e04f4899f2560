#include "cam/io_cells.h"

#include "cam/CamRunState.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/VersionString.h"
#include "wiring/CompoundWire.h"
#include "wiring/WiringOperations.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unordered_set>

using vemo::strFormat;

namespace {

std::string firstWordCapped(const std::string& text)
{
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = text.find_first_of(" \t\r\n", a);
    return text.substr(a, std::min<size_t>(b == std::string::npos ? text.size() - a : b - a, 100));
}

bool hasWord(const std::string& list, const std::string& word)
{
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t'))
            ++i;
        const size_t b = i;
        while (i < list.size() && list[i] != ' ' && list[i] != '\t')
            ++i;
        if (i > b && list.compare(b, i - b, word) == 0)
            return true;
    }
    return false;
}

struct Terminal
{
    const char* cell;
    const char* pos;
    const char* neg;
    const char* altPos; // used when pos is missing; null: no alternative
    const char* altNeg;
    int pinPos, pinNeg;
};

const Terminal kTerminals[] = {
    {"InputCell1", "In_pos", "In_neg", "Out_pos", "Out_neg", 9, 10},
    {"InputCell2", "In_pos", "In_neg", "Out_pos", "Out_neg", 11, 12},
    {"InputCell3", "In_pos", "In_neg", "Out_pos", "Out_neg", 37, 38},
    {"InputCell4", "In_A_pos", "In_A_neg", "Out_A_pos", "Out_A_neg", 1, 2},
    {"InputCell4", "In_B_pos", "In_B_neg", "Out_B_pos", "Out_B_neg", 43, 44},
    {"InputCell4", "In_C_pos", "In_C_neg", "Out_C_pos", "Out_C_neg", 41, 42},
    {"InputCell4", "In_D_pos", "In_D_neg", "Out_D_pos", "Out_D_neg", 39, 40},
    {"OutputCell1", "Out_pos", "Out_neg", nullptr, nullptr, 3, 4},
    {"OutputCell2", "Out_pos", "Out_neg", nullptr, nullptr, 7, 8},
};

// Sheet units (20 pixels across and 15 down at zoom 1): half a laid-out terminal contact, a gap, and the
// width of a two-digit label at text scale 1.7. A label's origin is its left end, level with its middle.
constexpr double kContactHalfWidth = 0.175;
constexpr double kLabelGap = 0.05;
constexpr double kLabelWidth = 0.75;
constexpr double kLeftOfContact = -(kContactHalfWidth + kLabelGap + kLabelWidth);
constexpr double kRightOfContact = kContactHalfWidth + kLabelGap;
// The multiplexed cell's pins: a pair every 8 bitmap pixels, each pin 4 below the last; its rows of
// labels stand a label's height and a gap apart.
constexpr double kPixel = 1.0 / 15.0;
constexpr double kRowPitch = 0.75;

void setTerminal(Contact* c, int pin, double dx, double dy)
{
    // A terminal the definition lacks gets no settings.
    if (!c)
        return;
    c->SetTextColor(0, 255, 255);
    c->SetTextScale(1.7);
    c->SetDisplayPinNumber(1);
    c->SetPinNumber(pin);
    c->SetPinTextOffset(dx, dy);
}

} // namespace

io_cells::io_cells(const std::string& name) : CAMg(name, DRAWABLE_IOCELLS)
{
    myPlacedInChip = 1;
}

io_cells::~io_cells()
{
    myOrientation.clear();
}

void io_cells::SetPlacement(double edgeOffset, const std::string& orientation)
{
    myEdgeOffset = edgeOffset;
    myOrientation = orientation;
}

void io_cells::SetPlacementInt(int edgeOffset, const std::string& orientation)
{
    SetPlacement(static_cast<double>(edgeOffset), orientation);
}

// ---- reading the definition ----

int io_cells::readloadDatafromFile(const std::string& path)
{
    std::string version;
    if (!CheckRequiredProgramVersion(path, version) || version.empty()) {
        myErrorText +=
            strFormat("The IOCELL CAM %s does not specify a correct QuorlexDesigner2 version number. "
                      "IOCELL Load aborted\n",
                      path.c_str());
        return -1;
    }
    const std::string program = GetCamProgramVersion();
    if (CompareVersionStrings(version, program) == 1) {
        myErrorText += strFormat("The IOCELL CAM %s requires QuorlexDesigner2 version %s or greater. You are "
                                 "running with QuorlexDesigner2 version %s.\nIOCELL Load aborted\n",
                                 path.c_str(), version.c_str(), program.c_str());
        return -1;
    }
    // The reader selects the cell's "default" list until its equations choose another.
    return CAMg::readloadDatafromFile(path);
}

// ---- netlist ----

bool io_cells::GetCellSubNetList(int cellNumber, std::vector<std::string>*& lines, std::vector<int>*& loads)
{
    lines = nullptr;
    loads = nullptr;
    if (cellNumber > 1)
        return false;
    const Netlist* net = GetCurrentNetlist();
    if (!net)
        return false;
    net->BuildCellSubNetList(this, cellNumber, myCellSubNet, myCellLoads);
    Netlist::KeepCellLinesOnly(myCellSubNet);
    lines = &myCellSubNet;
    return true;
}

// ---- contacts ----

int io_cells::ContactTypeFor(int cellType, bool input, int keywordToken)
{
    if (cellType == kInputCell) {
        if (input)
            return keywordToken == kw::NULL_INPUT ? 18 : keywordToken == kw::IOCELL_INPUT ? 3 : 17;
        return keywordToken == kw::CHIP_OUTPUT ? 25 : 9;
    }
    if (cellType == kOutputCell)
        return input ? 2 : 24;
    return 0;
}

void io_cells::CreateContacts()
{
    if (!GetOwnerChip() || IsCreatedWhileLoading())
        return;
    if (myContactsCreated) {
        for (const auto& c : GetContacts())
            LayOutContact(c.get());
        return;
    }
    const Netlist* net = GetCurrentNetlist();
    if (!net)
        return;
    // Saved contact ids of names that only other netlists use.
    const std::vector<std::string> ownNames = net->GetContactNames();
    const std::unordered_set<std::string> own(ownNames.begin(), ownNames.end());
    for (const auto& other : GetNetlists()) {
        if (other.get() == net)
            continue;
        std::vector<std::string> names;
        for (const auto& in : other->GetInputs())
            names.push_back(firstWordCapped(in->myText));
        for (const auto& out : other->GetOutputs())
            names.push_back(firstWordCapped(out->myText));
        for (const std::string& n : names)
            if (!n.empty() && !own.count(n))
                myGenericVariables.Remove(n + ".unique_id");
    }
    for (const auto& in : net->GetInputs())
        setUpContactFromIpString(in->myText, 2.0, ContactTypeFor(myCellType, true, in->myType));
    for (const auto& out : net->GetOutputs())
        setUpContactFromIpString(out->myText, 2.0, ContactTypeFor(myCellType, false, out->myType));
    CreateSpecialContacts();
    myContactsCreated = 1;
    attachWiresToContacts();
}

void io_cells::CreateSpecialContacts()
{
    const std::string name = GetName();
    int pair = 0;
    for (const Terminal& t : kTerminals) {
        if (name != t.cell)
            continue;
        Contact* pos = FindContactByName(t.pos);
        Contact* neg = nullptr;
        if (pos)
            neg = FindContactByName(t.neg);
        else if (t.altPos) {
            pos = FindContactByName(t.altPos);
            neg = FindContactByName(t.altNeg);
        }
        // Every label stands outside the chip, beside its contact and level with it: left of an input
        // cell's, right of an output cell's. The multiplexed cell's contacts touch: its labels stand in
        // rows, one a pair, positive ones next to the contacts and negative ones left of them; the lowest
        // row is level with the lowest pins and the others rise above them.
        double posDx = myCellType == kOutputCell ? kRightOfContact : kLeftOfContact, negDx = posDx,
               posDy = 0.0, negDy = 0.0;
        if (name == "InputCell4") {
            negDx = kLeftOfContact - kLabelWidth - 2 * kLabelGap;
            posDy = 3 * kPixel - (3 - pair) * (kRowPitch - 8 * kPixel);
            negDy = posDy - 4 * kPixel;
        }
        ++pair;
        setTerminal(pos, t.pinPos, posDx, posDy);
        setTerminal(neg, t.pinNeg, negDx, negDy);
    }
}

bool io_cells::TraceContactSources(const vemo::WireList* wires)
{
    if (!wires)
        return false;
    return CAMg::TraceContactSources(wires);
}

// ---- drawing ----

POINT io_cells::BitmapCorner(const RECT& r, const std::string& orientation, double edgeOffset, int w, int h)
{
    // The place along the edge in percent of its length.
    const double e = std::isnan(edgeOffset) ? 0.0 : std::clamp(edgeOffset, 0.0, 100.0) / 100.0;
    POINT p{r.left, r.top};
    if (orientation == "top")
        p = POINT{static_cast<int>(r.left + (r.right - r.left) * e), r.top};
    else if (orientation == "bottom")
        p = POINT{static_cast<int>(r.left + (r.right - r.left) * e), r.bottom - h};
    else if (orientation == "right")
        p = POINT{r.right - w, static_cast<int>(r.top + (r.bottom - r.top) * e)};
    else if (orientation == "left")
        p = POINT{r.left, static_cast<int>(r.top + (r.bottom - r.top) * e)};
    return p;
}

const anbitmap* io_cells::FindCellBitmap() const
{
    for (const auto& b : myBitmaps)
        if (b && b->IsLoaded() && hasWord(myCurrentSymbolNames, b->GetName()))
            return b.get();
    return nullptr;
}

void io_cells::noteMissingBitmap()
{
    // Once per symbol: drawing happens at every paint, and a modal box inside the paint would come back
    // at once. The box is shown after the paint has finished.
    if (myBitmapErrorShown && myBitmapErrorSymbols == myCurrentSymbolNames)
        return;
    myBitmapErrorShown = true;
    myBitmapErrorSymbols = myCurrentSymbolNames;
    ++myBitmapErrorCount;
    const std::string text =
        strFormat("Runtime error: The CAM %s did not specify a valid bitmap\n", m_Name.c_str());
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [text]() { vemo::showMessage(vemo::MessageKind::Error, text); });
    else
        vemo::showMessage(vemo::MessageKind::Error, text);
}

bool io_cells::followChipEdge(const QImage& image)
{
    chip* c = asChip(GetOwnerChip());
    // A chip not laid out yet has no outline to stand against: the cell keeps its place.
    const RECT outline = c && myGrafUtil ? c->GetDeviceRect() : RECT{};
    if (image.isNull() || outline.right <= outline.left || outline.bottom <= outline.top)
        return false;
    const double z = myGrafUtil->GetZoom();
    const int w = RoundToInt(image.width() * z), h = RoundToInt(image.height() * z);
    const POINT p = BitmapCorner(outline, myOrientation, myEdgeOffset, w, h);
    const DPoint place = myGrafUtil->DeviceToLogical(p.x, p.y, true);
    // The place only: the cell is drawn once, by its Draw.
    SetOrigin(myGrafUtil->SnapToPixel(place));
    const DPoint far = myGrafUtil->DeviceToLogical(p.x + w, p.y + h, true);
    m_LocationX = place.x + (far.x - place.x) / 2.0;
    m_LocationY = place.y + (far.y - place.y) / 2.0;
    const RECT was = myBoundingRect;
    myBoundingRect = RECT{p.x, p.y, p.x + w, p.y + h};
    noteBoxChange(was);
    return true;
}

void io_cells::Draw()
{
    if (IsCreatedWhileLoading())
        return;
    LayoutNotes notes(*this);
    if (myBitmapErrorShown && myBitmapErrorSymbols != myCurrentSymbolNames)
        myBitmapErrorShown = false;
    const anbitmap* bitmap = FindCellBitmap();
    QImage image = bitmap ? bitmap->ToImage() : QImage();
    if (image.isNull()) {
        noteMissingBitmap();
    } else if (BuildScaledSymbolBitmaps(false) && followChipEdge(image)) {
        // The scaled symbol (the bitmap with its line drawing) where the chip's edge puts it.
        const RECT& b = myBoundingRect;
        const QImage& scaled = *myScaledBitmap;
        myGrafUtil->BeginDraw();
        myGrafUtil->DrawBitmapDevice(&scaled, b.left, b.top, scaled.width(), scaled.height(),
                                     b.right - b.left, b.bottom - b.top, false, 4);
        myGrafUtil->EndDraw();
    }
    CreateAndDrawContacts();
    DrawCurrentLineDrawing();
}

void io_cells::Save(std::vector<std::string>& lines)
{
    // Saved where the next drawing puts it: a chip moved since the last paint (a drop, a command)
    // takes its cells along, so that the design opens with them where they were written.
    if (const anbitmap* bitmap = FindCellBitmap();
        bitmap && !IsCreatedWhileLoading() && followChipEdge(bitmap->ToImage()))
        if (myContactsCreated)
            for (const auto& c : GetContacts())
                LayOutContact(c.get());
    CAMg::Save(lines);
}

DRect io_cells::GetExtentRect()
{
    RECT r = myBoundingRect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    DRect e = myGrafUtil ? myGrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true)
                         : DRect(r.left, r.top, r.right, r.bottom);
    e.top -= 0.25;
    e.bottom += 0.25;
    bool left = false, right = false, top = false, bottom = false;
    for (const auto& c : GetContacts()) {
        // Each side widens the box once: with all four done the rest change nothing.
        if (left && right && top && bottom)
            break;
        const std::string& side = c->GetOrientation();
        if (side == "left" && !left) {
            e.left -= 1.45 * c->GetSheetWidth();
            left = true;
        } else if (side == "right" && !right) {
            e.right += 1.45 * c->GetSheetWidth();
            right = true;
        } else if (side == "top" && !top) {
            e.top -= 1.45 * c->GetSheetHeight();
            top = true;
        } else if (side == "bottom" && !bottom) {
            e.bottom += 1.45 * c->GetSheetHeight();
            bottom = true;
        }
    }
    return e;
}

// ---- the design record ----

void io_cells::SaveExtraVariables(GenericVariableCollection& state, GenericVariableCollection& generic)
{
    state.Remove("edgeOffset");
    state.SetString("Orientation", myOrientation);
    state.SetDouble("edgeOffset", myEdgeOffset);
    state.SetInt("cellType", myCellType);
    state.SetInt("clockDivisor", myClockDivisor);
    generic.SetInt("ioCellVersion", 1);
}

void io_cells::LoadExtraVariables(GenericVariableCollection& state, GenericVariableCollection& generic)
{
    if (const GenericVariable* v = state.Find("edgeOffset")) {
        if (v->myType == kGvDouble)
            myEdgeOffset = v->myDouble;
        else if (v->myType == kGvInt)
            myEdgeOffset = v->myInt;
        // A place off the edge is held at its nearer end.
        const double held = std::isnan(myEdgeOffset) ? 0.0 : std::clamp(myEdgeOffset, 0.0, 100.0);
        if (!(held == myEdgeOffset)) {
            // The block has just been read: its line is found back from the block's end.
            int line = myLineReader->GetLineNumber();
            for (int n = line; n > 0; --n) {
                const std::string_view text = myLineReader->GetLineView(n);
                if (text.rfind("edgeOffset ", 0) == 0) {
                    line = n;
                    break;
                }
                if (text.rfind("SAVED_VARIABLES:", 0) == 0)
                    break;
            }
            vemo::sheetHost().loadNotes.push_back(
                strFormat("Cell %s: its edgeOffset %.10g was held at %.10g, line %d.", m_Name.c_str(),
                          myEdgeOffset, held, line));
            myEdgeOffset = held;
        }
    }
    // An absent key keeps the member as it is (0 after construction).
    state.GetString("Orientation", myOrientation);
    state.GetInt("cellType", myCellType);
    state.GetInt("clockDivisor", myClockDivisor);

    int32_t version = 0;
    if (!generic.GetInt("ioCellVersion", version)) {
        // Records of the first cell version had the names of these two cells exchanged.
        if (UserVisibleInstanceName == "InputCell3" || m_Name == "InputCell3") {
            UserVisibleInstanceName = "InputCell4";
            m_Name = "InputCell4";
        } else if (UserVisibleInstanceName == "InputCell4" || m_Name == "InputCell4") {
            UserVisibleInstanceName = "InputCell3";
            m_Name = "InputCell3";
        }
    }
    // Designs saved before a new chip's cells got their type hold output cells as input cells.
    if ((m_Name == "OutputCell1" || m_Name == "OutputCell2") && myCellType == kInputCell)
        myCellType = kOutputCell;
}

// ---- simulation ----

double io_cells::FastestSystemClock()
{
    return Singleton<ChipManager>::Exists() ? Singleton<ChipManager>::Instance()->GetFastestSystemClock() : 0.0;
}

void io_cells::AppendSimulationDeclarations(std::string& prologue, double fastestSystemClock)
{
    // A divisor never set (0) or below counts as 1.
    const int divisor = myClockDivisor > 0 ? myClockDivisor : 1;
    prologue += strFormat("double sample_rate = %f;\n", fastestSystemClock * 1000.0 / divisor);
}

void io_cells::MakeClockCounters(vemo::CamRunState& run) const
{
    run.ClearClockCounters();
    for (int c = 0; c < 4; ++c)
        run.UsedClocks()[c] = 0;
    const int reload = myClockDivisor > 0 ? myClockDivisor : 1;
    run.AddClockCounter(reload, kw::CLOCKA, 1)->ExpireNext();
    run.UsedClocks()[0] = 1;
    int32_t* enabled = run.EnabledClocks();
    enabled[0] = 1;
    enabled[1] = enabled[2] = enabled[3] = 0;
}
