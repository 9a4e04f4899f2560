/*
 * Couples tree items to the panels shown beside the tree. Selecting an item picks a display
 * scheme, loads the CAMs' current states into its panel and shows it; deselecting stores the
 * panel's states and hides it. Because items for an instance, a type and a chip can cover the same
 * CAM, states are reloaded at each selection instead of being kept in the panels. Check-list items
 * set whole CAMs with one tick, while the function lists work on single functions, for a type by
 * way of a merged copy of its CAMs' code.
 */
#include "statedriven/ui/McuTreeItems.h"

#include "cam/CAMg.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunctionBank.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuBrowserStates.h"
#include "statedriven/ui/McuCheckView.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"

#include <set>

namespace {

// Makes the panel hidden, as a child of the tree's host and in the panel rectangle, so that many
// can lie on the same spot and Select shows the one wanted. The caller keeps it in myPanel, which
// the item's destructor deletes.
template <class View> View* makePanel(McuModuleTree& tree, const char* name)
{
    auto* view = new View(tree.GetHost());
    view->setObjectName(name);
    view->setGeometry(tree.GetPanelRect());
    view->hide();
    view->OnInitialUpdate();
    return view;
}

void writeInto(const McuCamArray& cams, int value)
{
    for (CAMg* cam : cams)
        mcubrowser::writeAllStates(cam, value);
}

const char* const kChipNotReconfigurable = "  (Not Reconfigurable)";

} // namespace

// The host dialog is the panel's Qt parent, but an item can go while the dialog stays open, so it
// deletes its own panel.
McuTreeItem::~McuTreeItem()
{
    delete myPanel.data();
}

// ---- check-list items

McuCheckListItem::McuCheckListItem(McuModuleTree& tree, const std::string& title, int controlId)
{
    McuCheckView* view =
        makePanel<McuCheckView>(tree, controlId == McuChipItem::kPanelId ? "McuChipPanel" : "McuHeaderPanel");
    view->SetTitle(title);
    myPanel = view;
}

McuCheckView* McuCheckListItem::GetCheckView() const
{
    return static_cast<McuCheckView*>(myPanel.data());
}

// Storing comes with deselection, so the next item's load already sees what this one wrote.
// Without a panel there is nothing to load or store.
void McuCheckListItem::Select(bool selected)
{
    if (!myPanel)
        return;
    if (selected) {
        McuDisplay().SetScheme(McuDisplayManager::kGeneralScheme, true);
        LoadStates();
        myPanel->show();
    } else {
        StoreStates();
        myPanel->hide();
    }
}

// A combined state of -1 means there is nothing the row could set: it is shown unticked and
// disabled, and false tells the caller not to store it. A state of 1 is shown as it is, enabled,
// and returns true.
bool McuCheckListItem::loadRow(const std::string& text, const void* key, int combined)
{
    GetCheckView()->SetItemState(text, combined == -1 ? 0 : combined, key);
    GetCheckView()->EnableItem(text, combined != -1, key);
    return combined != -1;
}

// Lists a programmable CAM on a usable chip as an enabled row, one on an unusable chip as a
// disabled row with the reason in its text, and other CAMs disabled, or not at all when the filter
// is on. The CAM pointer serves as the row's key, so the row is found by text and key together.
McuInstanceHeaderItem::McuInstanceHeaderItem(McuModuleTree& tree, const McuCamArray& cams)
    : McuCheckListItem(tree, "Instance Name", McuCheckView::kGroupBoxId), myCams(cams)
{
    McuCheckView* view = GetCheckView();
    for (CAMg* cam : myCams) {
        if (mcubrowser::isProgrammable(cam)) {
            if (!mcubrowser::onUsableChip(cam)) {
                const std::string text = cam->GetInstanceName() + "  (Chip Not Reconfigurable)";
                view->AddItem(text, 0, cam);
                view->EnableItem(text, false, cam);
            } else {
                view->AddItem(cam->GetInstanceName(), 1, cam);
            }
        } else if (!McuDisplay().OnlyShowProgrammable) {
            view->AddItem(cam->GetInstanceName(), 0, cam);
            view->EnableItem(cam->GetInstanceName(), false, cam);
        }
    }
    view->Sort();
}

void McuInstanceHeaderItem::LoadStates()
{
    myWriters.clear();
    for (CAMg* cam : myCams) {
        // These CAMs have disabled rows, some under a longer text than the name looked up below,
        // so they are passed over.
        if (!mcubrowser::isProgrammable(cam) || !mcubrowser::onUsableChip(cam))
            continue;
        if (loadRow(cam->GetInstanceName(), cam, mcubrowser::camState(cam)))
            myWriters.push_back(cam);
    }
}

void McuInstanceHeaderItem::StoreStates()
{
    // A row disabled for want of entries writes nothing.
    for (CAMg* cam : myWriters)
        mcubrowser::writeAllStates(cam, GetCheckView()->GetState(cam->GetInstanceName(), cam));
    // Emptied so that a second store without a load in between writes nothing.
    myWriters.clear();
}

McuChipHeaderItem::McuChipHeaderItem(McuModuleTree& tree)
    : McuCheckListItem(tree, "Chip Name", McuCheckView::kGroupBoxId)
{
}

// Adds the row disabled; LoadStates enables it if the chip is reconfigurable and its CAMs have
// something to set. The address of the array is kept, so the caller's array must outlive this
// item.
void McuChipHeaderItem::AddChip(chip* c, const McuCamArray& cams)
{
    std::string text = c->GetChipName();
    if (!c->IsReconfigurable())
        text += kChipNotReconfigurable;
    GetCheckView()->AddItem(text, 0, c);
    GetCheckView()->EnableItem(text, false, c);
    myRows.push_back({c, &cams, text});
}

void McuChipHeaderItem::Finish()
{
    GetCheckView()->Sort();
}

void McuChipHeaderItem::LoadStates()
{
    for (Row& row : myRows) {
        row.writes = false;
        // Rows of other chips keep writes false, so StoreStates leaves their CAMs untouched.
        if (row.c->IsReconfigurable())
            row.writes = loadRow(row.text, row.c, mcubrowser::combineStates(*row.cams));
    }
}

void McuChipHeaderItem::StoreStates()
{
    for (Row& row : myRows) {
        // One tick goes to all CAMs of the chip, replacing their individual choices.
        if (row.writes)
            writeInto(*row.cams, GetCheckView()->GetState(row.text, row.c));
        row.writes = false;
    }
}

McuTypeHeaderItem::McuTypeHeaderItem(McuModuleTree& tree)
    : McuCheckListItem(tree, "CAM Type", McuCheckView::kGroupBoxId)
{
}

// Sorts a type into three cases: no programmable CAM gives a plain disabled row, an eligible type
// an enabled one, and the rest a disabled row that names the chips as the reason. As with chips,
// the array is kept by address.
void McuTypeHeaderItem::AddType(const std::string& key, const McuCamArray& cams)
{
    bool programmableFound = false, chipFound = false;
    for (CAMg* cam : cams) {
        if (mcubrowser::isProgrammable(cam))
            programmableFound = true;
        if (programmableFound && mcubrowser::onUsableChip(cam))
            chipFound = true;
    }
    const bool eligible = programmableFound && chipFound;
    McuCheckView* view = GetCheckView();
    if (!programmableFound) {
        view->AddItem(key, 0, nullptr);
        view->EnableItem(key, false, nullptr);
    } else if (eligible) {
        view->AddItem(key, 0, nullptr);
    } else {
        const std::string text = key + "  (Chip(s) not Reconfigurable)";
        view->AddItem(text, 0, nullptr);
        view->EnableItem(text, false, nullptr);
    }
    // The row is stored under the bare key although an ineligible one may be displayed with a
    // longer text. That is harmless because LoadStates and StoreStates look up eligible rows
    // alone.
    myRows.push_back({key, &cams, eligible});
}

void McuTypeHeaderItem::Finish()
{
    GetCheckView()->Sort();
}

void McuTypeHeaderItem::LoadStates()
{
    for (Row& row : myRows) {
        row.writes = false;
        if (row.eligible)
            row.writes = loadRow(row.key, nullptr, mcubrowser::combineStates(*row.cams));
    }
}

void McuTypeHeaderItem::StoreStates()
{
    for (Row& row : myRows) {
        if (row.writes)
            writeInto(*row.cams, GetCheckView()->GetState(row.key, nullptr));
        row.writes = false;
    }
}

// Offers a single tick for all CAMs on the chip. The row text is also its lookup name, so it must
// be the same string in the constructor, LoadStates and StoreStates.
McuChipItem::McuChipItem(McuModuleTree& tree, chip* c, const McuCamArray& cams)
    : McuCheckListItem(tree, c->GetChipName() + (c->IsReconfigurable() ? "" : kChipNotReconfigurable),
                       kPanelId),
      myChip(c), myCams(cams)
{
    GetCheckView()->AddItem("Generate CAM C Code", 0, nullptr);
    if (!c->IsReconfigurable())
        GetCheckView()->EnableItem("Generate CAM C Code", false, nullptr);
}

void McuChipItem::LoadStates()
{
    myWrites = false;
    if (myChip->IsReconfigurable())
        myWrites = loadRow("Generate CAM C Code", nullptr, mcubrowser::combineStates(myCams));
}

void McuChipItem::StoreStates()
{
    if (myWrites)
        writeInto(myCams, GetCheckView()->GetState("Generate CAM C Code", nullptr));
    // Cleared after each store, so the tick is not written again until the next load has read the
    // CAMs.
    myWrites = false;
}

// ---- function lists

McuInstanceItem::McuInstanceItem(McuModuleTree& tree, CAMg* cam) : myCam(cam)
{
    McuCodeView* view = makePanel<McuCodeView>(tree, "McuInstancePanel");
    if (!mcubrowser::onUsableChip(cam) && cam->GetMcuCode().GetFunctionSetCount() > 0)
        view->SetMessage("Cannot display C Code:    Chip not Reconfigurable");
    myPanel = view;
}

// Fills any code view with the function sets of one CAM, which lets the single-CAM dialog use it
// without a tree. On an unusable chip the view gets a message in place of the sets, and a CAM
// without sets leaves it empty.
void McuInstanceItem::FillCodeView(McuCodeView& view, CAMg* cam)
{
    McuCode& code = cam->GetMcuCode();
    if (mcubrowser::onUsableChip(cam)) {
        for (int i = 0; i < code.GetFunctionSetCount(); ++i)
            view.AddVariable(code.GetFunctionSet(i));
        view.Sort(true);
    } else if (code.GetFunctionSetCount() > 0) {
        view.SetMessage("Cannot display C Code:    Chip not Reconfigurable");
    }
}

McuCodeView* McuInstanceItem::GetCodeView() const
{
    return static_cast<McuCodeView*>(myPanel.data());
}

void McuInstanceItem::Select(bool selected)
{
    if (!myPanel)
        return;
    if (selected) {
        McuDisplay().SetScheme(McuDisplayManager::kInstanceScheme, true);
        // The function sets' windows are made when the list is first shown: a scheme builds hundreds of
        // lists, most of which are never looked at.
        if (!myFilled) {
            myFilled = true;
            FillCodeView(*GetCodeView(), myCam);
        }
        // Runs at every selection, not just the first: a type, chip or header item may have
        // changed this CAM since the list was last shown.
        GetCodeView()->LoadStates();
        myPanel->show();
    } else {
        GetCodeView()->StoreStates();
        myPanel->hide();
    }
}

McuTypeItem::McuTypeItem(McuModuleTree& tree, const McuCamArray& cams)
    : myCams(cams), myCode(std::make_unique<McuCode>())
{
    // Comes before the panel because the number of merged sets and myAnyProgrammable decide which
    // message the panel carries.
    BuildMergedCode();
    McuCodeView* view = makePanel<McuCodeView>(tree, "McuTypePanel");
    if (myCode->GetFunctionSetCount() == 0)
        view->SetMessage(myAnyProgrammable ? "Cannot display C Code:    Chip(s) not Reconfigurable"
                                           : "CAM(s) contain no C Code");
    myPanel = view;
}

// The base destructor deletes the panel as well, which relies on myPanel reading as null once the
// panel is gone.
McuTypeItem::~McuTypeItem()
{
    // The panel's entries point into the merged code: the panel goes first.
    delete myPanel.data();
}

// Gathers the code groups of the type's CAMs under one group, which then becomes current. CAMs
// with the same group name contribute once: groups A, A and B lead to two merges.
void McuTypeItem::BuildMergedCode()
{
    if (!myCams.empty())
        Singleton<McuFunctionBank>::Instance()->SetCurrentCam(myCams.front()->GetLibraryQualifiedId('_'));
    std::set<std::string> merged;
    for (CAMg* cam : myCams) {
        // Noted before the chip test, so that a type whose CAMs all sit on unusable chips gets the
        // message about chips and not the one about missing code.
        if (mcubrowser::isProgrammable(cam))
            myAnyProgrammable = true;
        // Skipped before its group name is recorded, so a later CAM on a usable chip can still
        // contribute that group.
        if (!mcubrowser::onUsableChip(cam))
            continue;
        const std::string group = cam->GetMcuCode().GetCurrentGroupName();
        if (!merged.insert(group).second)
            continue;
        myCode->MergeGroup(cam->GetMcuCode(), "MergeGroup");
    }
    myCode->SetCurrentGroup("MergeGroup");
}

McuCodeView* McuTypeItem::GetCodeView() const
{
    return static_cast<McuCodeView*>(myPanel.data());
}

// Brings the CAMs' states into the merged code; the view is loaded from there afterwards. Setting
// all states to -1 first removes what the previous selection left behind, so that the result comes
// from the CAMs alone.
void McuTypeItem::LoadStates()
{
    McuMethodState state = myCode->GetMethodState(false);
    state.SetAllStates(-1);
    for (CAMg* cam : myCams)
        state.MergeFrom(cam->GetMcuCode().GetMethodState(true));
    myCode->SetMethodState(state);
}

void McuTypeItem::StoreStates()
{
    const McuMethodState merged = myCode->GetMethodState(false);
    for (CAMg* cam : myCams) {
        // Starts from the CAM's own state and applies the merged one to it, since the merged code
        // can hold groups this CAM does not use.
        McuMethodState state = cam->GetMcuCode().GetMethodState(false);
        state.ApplyFrom(merged);
        cam->GetMcuCode().SetMethodState(state);
    }
}

void McuTypeItem::Select(bool selected)
{
    if (!myPanel)
        return;
    if (selected) {
        McuDisplay().SetScheme(McuDisplayManager::kTypeScheme, true);
        if (!myFilled) {
            myFilled = true;
            for (int i = 0; i < myCode->GetFunctionSetCount(); ++i)
                GetCodeView()->AddVariable(myCode->GetFunctionSet(i));
            if (myCode->GetFunctionSetCount() > 0)
                GetCodeView()->Sort(true);
        }
        // States travel from the CAMs to the merged code and then to the view. Swapping the two
        // calls would show the states of the previous selection.
        LoadStates();
        GetCodeView()->LoadStates();
        myPanel->show();
    } else {
        // The way back runs in reverse: the view must reach the merged code before StoreStates
        // passes it on to the CAMs, or the user's latest ticks would be missed.
        GetCodeView()->StoreStates();
        myPanel->hide();
        StoreStates();
    }
}
