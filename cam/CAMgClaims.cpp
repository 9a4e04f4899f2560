// The CAM's chip-resource claims: its needs, claiming them in a chip (freely or at saved blocks),
// giving them back, and the sub-net and connection lists the chip's router reads.
#include "cam/CAMg.h"
#include "cam/Contact.h"

#include "cam/Netlist.h"
#include "chip/ChipTypes.h"
#include "chip/ComponentManager.h"
#include "chip/chip.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<std::string> splitWords(const std::string& s, size_t limit)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
        const size_t b = i;
        while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
        if (i > b)
            out.push_back(s.substr(b, std::min(i - b, limit)));
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The connection texts of the CAM's contacts, in list order; contacts without a text are skipped.
std::vector<std::string> contactConnectionLines(CAMg& cam)
{
    std::vector<std::string> lines;
    for (const auto& c : cam.GetContacts()) {
        std::string text;
        Contact* driver = nullptr;
        c->BuildConnectionText(text, driver);
        if (!text.empty())
            lines.push_back(text);
    }
    return lines;
}

} // namespace

// ---- needs ----

bool CAMg::GetCellSubNetList(int cellNumber, std::vector<std::string>*& lines, std::vector<int>*& loads)
{
    lines = nullptr;
    loads = nullptr;
    const Netlist* net = GetCurrentNetlist();
    if (!net || cellNumber < 1 || cellNumber > int(net->GetCells().size()))
        return false;
    net->BuildCellSubNetList(this, cellNumber, myCellSubNet, myCellLoads);
    // The CAM keeps owning both; its next build replaces them.
    lines = &myCellSubNet;
    loads = myCellLoads.get();
    return true;
}

ShoppingList* CAMg::GetCellShoppingList(int cellNumber)
{
    const Netlist* net = GetCurrentNetlist();
    if (!net || cellNumber < 1 || cellNumber > int(net->GetCells().size()))
        return nullptr;
    myCellNeeds = net->BuildCellShoppingList(this, cellNumber);
    return myCellNeeds.get();
}

ShoppingListArray* CAMg::GetShoppingLists()
{
    auto* needs = new ShoppingListArray;
    for (int k = 1;; ++k) {
        ShoppingList* list = GetCellShoppingList(k);
        if (!list || list->components.empty())
            break;
        needs->push_back(*list);
    }
    return needs;
}

// ---- claims ----

bool CAMg::canChipAccomodateMe(Drawable* target)
{
    chip* c = asChip(target);
    const bool claimedHere = myPlacedInChip && c && c->GetId() == myClaimChip;
    std::unique_ptr<ShoppingListArray> needs(GetShoppingLists());
    if (needs->empty())
        return true;
    if (!c)
        return false;
    ComponentManager cm;
    if (claimedHere) {
        if (myClaimedCabs->empty())
            return false;
        return cm.CanChipAccommodate(c, *needs, myClaimedShoppingLists.get(), myClaimedCabs.get());
    }
    return cm.CanChipAccommodate(c, *needs, nullptr, nullptr);
}

bool CAMg::PlaceMeInChip(Drawable* target)
{
    chip* c = asChip(target);
    if (!c)
        return false;
    if (myPlacedInChip && c->GetId() == myClaimChip && myClaimChipName == myCurrentNetlistName)
        return true;
    deallocateAllChipResourcesThatI_Use();
    std::unique_ptr<ShoppingListArray> needs(GetShoppingLists());
    // The claims are not yet recorded as the CAM's while they are made, so a failure puts the stock
    // back from this copy rather than releasing them one by one.
    const ChipData before(c->GetChipData());
    ComponentManager cm;
    for (size_t i = 0; i < needs->size(); ++i) {
        const int cab = cm.ClaimShoppingList(c, (*needs)[i], int(i) + 1);
        if (cab == 0) {
            c->GetChipData().Assign(before);
            myClaimedCabs->clear();
            myClaimedShoppingLists->clear();
            return false;
        }
        myClaimedCabs->push_back(cab);
        myClaimedShoppingLists->push_back((*needs)[i]);
    }
    myPlacedInChip = 1;
    myClaimChip = c->GetId();
    myClaimChipName = myCurrentNetlistName;
    return true;
}

bool CAMg::PlaceMeInChipAtCabs(Drawable* target, const std::vector<int>& cabs)
{
    chip* c = asChip(target);
    if (!c)
        return false;
    if (myPlacedInChip && c->GetId() == myClaimChip)
        return true;
    deallocateAllChipResourcesThatI_Use();
    // Claiming at a requested block leaves its chip-level units taken when the block cannot hold the
    // list; the whole stock is put back from this copy on any failure.
    const ChipData before(c->GetChipData());
    ComponentManager cm;
    for (int k = 1;; ++k) {
        ShoppingList* list = GetCellShoppingList(k);
        if (!list || list->components.empty() || k > int(cabs.size()))
            break;
        const ShoppingList need(*list);
        const int cab = cm.FindCabForShoppingList(c->GetChipData(), need, k, cabs[size_t(k - 1)]);
        if (cab == 0) {
            c->GetChipData().Assign(before);
            myClaimedCabs->clear();
            myClaimedShoppingLists->clear();
            return false;
        }
        myClaimedCabs->push_back(cab);
        myClaimedShoppingLists->push_back(need);
    }
    myPlacedInChip = 1;
    myClaimChip = c->GetId();
    myClaimChipName = myCurrentNetlistName;
    return true;
}

void CAMg::deallocateAllChipResourcesThatI_Use()
{
    if (!myPlacedInChip)
        return;
    chip* c = asChip(Drawable::GetObjectById(myClaimChip));
    // The claim of a chip that no longer exists went with the chip's stock.
    if (!c)
        return;
    ComponentManager cm;
    for (size_t i = 0; i < myClaimedCabs->size() && i < myClaimedShoppingLists->size(); ++i)
        cm.ReleaseShoppingList(c->GetChipData(), (*myClaimedShoppingLists)[i], (*myClaimedCabs)[i]);
    myClaimedCabs->clear();
    myClaimedShoppingLists->clear();
    myClaimChip = 0;
    myPlacedInChip = 0;
}

int CAMg::GetAllocatedCab(int index)
{
    if (myClaimedCabs->empty())
        return 0;
    // Past the claimed cells there is no block.
    if (index < 0 || index >= int(myClaimedCabs->size()))
        return 0;
    return (*myClaimedCabs)[size_t(index)];
}

// ---- what the router and the contacts read ----

int CAMg::GetCellCabPairs(const std::string& contactName, std::vector<int>& cellCabs,
                          std::vector<int>& claimedCabs)
{
    const Netlist* net = GetCurrentNetlist();
    if (!net)
        return 0;
    std::vector<int> cells;
    net->FindCellsWithSubNetInput(cells, contactName);
    net->FindCellsWithSubNetOutput(cells, contactName);
    if (cells.empty())
        net->FindCellsMentioning(cells, contactName);
    for (int cell : cells) {
        cellCabs.push_back(cell >= 0 && cell < int(myCellCabs.size()) ? myCellCabs[size_t(cell)] : 0);
        claimedCabs.push_back(GetAllocatedCab(cell));
    }
    return int(cells.size());
}

int CAMg::FindCabOfSubnetNode(const std::string& nodeName)
{
    chip* c = asChip(GetOwnerChip());
    if (!c || !c->GetRouter() || myCellCabs.empty())
        return 0;
    for (int k = 1; k <= int(myCellCabs.size()); ++k) {
        std::vector<std::string>* lines = nullptr;
        std::vector<int>* loads = nullptr;
        if (!GetCellSubNetList(k, lines, loads) || !lines)
            break;
        for (const std::string& line : *lines)
            if (FindWordInLine(nodeName, line) >= 0)
                return myCellCabs[size_t(k - 1)];
    }
    return 0;
}

std::vector<std::string>* CAMg::BuildSubNetConnectionList()
{
    auto* out = new std::vector<std::string>;
    // The reader (the MODULE_NAME: line in CAMgRead.cpp) keeps a blank after the last word; routing
    // trims it here, so a routed design saves the name without it. Neither is changed alone.
    myModuleName = trimmed(myModuleName);
    for (const std::string& line : contactConnectionLines(*this))
        out->push_back(line);

    const Netlist* net = GetCurrentNetlist();
    if (!net)
        return out;
    // (name, 0-based cell) of every sub-net input and output, sorted by name, cells in list order.
    using Port = std::pair<std::string, int>;
    std::vector<Port> inputs, outputs;
    const auto& cells = net->GetCells();
    for (size_t i = 0; i < cells.size(); ++i) {
        for (const std::string& n : cells[i]->mySubNetInputs)
            inputs.emplace_back(n, int(i));
        for (const std::string& n : cells[i]->mySubNetOutputs)
            outputs.emplace_back(n, int(i));
    }
    auto byName = [](const Port& a, const Port& b) { return a.first < b.first; };
    std::stable_sort(inputs.begin(), inputs.end(), byName);
    std::stable_sort(outputs.begin(), outputs.end(), byName);
    auto endpoint = [this](const Port& p) {
        const int cellCab = p.second < int(myCellCabs.size()) ? myCellCabs[size_t(p.second)] : 0;
        return vemo::strFormat(" %d %d %s ", GetAllocatedCab(p.second), cellCab, p.first.c_str());
    };
    for (const Port& in : inputs) {
        if (net->IsContactName(in.first))
            continue;
        std::string line = endpoint(in);
        for (const Port& o : outputs)
            if (o.first == in.first)
                line += endpoint(o);
        out->push_back(line);
    }
    return out;
}

std::string CAMg::RewriteVoltageSourceConnection(const std::string& text)
{
    std::vector<std::string>* lines = nullptr;
    std::vector<int>* loads = nullptr;
    if (!GetCellSubNetList(1, lines, loads) || !lines)
        return text;
    for (const std::string& line : *lines) {
        const std::vector<std::string> w = splitWords(line, 300);
        if (w.empty() || w[0] != "vsource")
            continue;
        const std::string w2 = w.size() > 1 ? w[1] : "", w3 = w.size() > 2 ? w[2] : "";
        // The text after its first three words.
        size_t pos = 0;
        for (int n = 0; n < 3; ++n) {
            pos = text.find_first_not_of(" \t\r\n", pos);
            if (pos == std::string::npos)
                break;
            pos = text.find_first_of(" \t\r\n", pos);
            if (pos == std::string::npos)
                break;
        }
        std::string rest = pos == std::string::npos ? std::string() : text.substr(pos);
        const size_t a = rest.find_first_not_of(" \t");
        rest = a == std::string::npos ? std::string() : rest.substr(a);
        return "0 0 " + w2 + "_" + w3 + " " + rest;
    }
    // No voltage source in the cell: the connection stays as it was.
    return text;
}

bool CAMg::IsCompatibleWithChipType(int chipType)
{
    const std::string name = GetChipTypeName(chipType);
    return !name.empty() && myChipVersion.find(name) != std::string::npos;
}
