/*
 * Lets the user choose C functions for all CAMs through a tree, or for one CAM through a single
 * code view, and set how the code is displayed. The design-wide dialog lets its tree panels write
 * into the CAMs as the selection moves, so it takes a snapshot of the states first and puts it
 * back on Cancel. The single-CAM dialog stores its view on OK instead and needs no snapshot. In
 * both, a placeholder widget holds the panel's place from construction until DoModal builds the
 * real contents, and the display options are shared through McuDisplay().
 */
#include "statedriven/ui/McuSettingsDlg.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamCommands.h"
#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "mcucode/McuCode.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuTreeItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QResizeEvent>

namespace {

QPushButton* button(QWidget* parent, const char* text, int x, int y, int w = 90)
{
    auto* b = new QPushButton(text, parent);
    // Inside a dialog a push button is auto-default, so Enter could trigger it while it has the
    // focus; this leaves Enter to the OK and Cancel row.
    b->setAutoDefault(false);
    b->setGeometry(x, y, w, 26);
    return b;
}

} // namespace

// ---- McuDisplayDlg

McuDisplayDlg::McuDisplayDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("C Code Display Options");
    setModal(true);
    setFixedSize(300, 170);
    auto check = [this](const char* text, int y) {
        auto* c = new QCheckBox(text, this);
        c->setGeometry(14, y, 272, 22);
        return c;
    };
    myBold = check("Show function name in bold face.", 12);
    myDescription = check("Show function description.", 38);
    myArguments = check("Show parameter arguments.", 64);
    myHighlight = check("Highlight C data types.", 90);
    const vemo::DialogButtonRow& row =
        PlaceButtonRow(14, 130, 90, 26, 2, "OK", "Cancel", [] { return kHelpContext; });
    connect(row.accept, &QPushButton::clicked, this, [this] { onOk(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
}

int McuDisplayDlg::DoModal()
{
    // The boxes are filled on every run, so a dialog object that is run again shows the current
    // settings and not its last ticks.
    const McuDisplayManager& dm = McuDisplay();
    myBold->setChecked(dm.ShowBoldFace);
    myDescription->setChecked(dm.ShowDescription);
    myArguments->setChecked(dm.ShowArguments);
    myHighlight->setChecked(dm.HighlightParams);
    return RunModalLoop();
}

// Writes the four flags but notifies nobody. The caller does that after an accepted run, when all
// four are in place and the observers need to redraw just once.
void McuDisplayDlg::onOk()
{
    McuDisplayManager& dm = McuDisplay();
    dm.ShowBoldFace = myBold->isChecked();
    dm.ShowDescription = myDescription->isChecked();
    dm.ShowArguments = myArguments->isChecked();
    dm.HighlightParams = myHighlight->isChecked();
    accept();
}

// ---- McuSettingsDlg

McuSettingsDlg::McuSettingsDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("CAM C Code Functions");
    setModal(true);
    // The layout below is for this size; a larger window gives the tree a third of the extra width
    // and the panel the rest.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    myFrame = new QGroupBox(this);
    auto* label = new QLabel("Group By", this);
    label->setGeometry(18, 20, 60, 24);
    myGroupBy = new QComboBox(this);
    myGroupBy->setObjectName("GroupBy5519");
    myTree = new McuModuleTree(this);
    myOnlyProgrammable = new QCheckBox("Only show programmable items.", this);
    myOnlyProgrammable->setObjectName("OnlyProgrammable5560");
    myPanelArea = new QWidget(this);
    const vemo::DialogButtonRow& row =
        PlaceButtonRow(270, 436, 90, 26, 6, "OK", "Cancel", [] { return kHelpContext; });
    myButtons = row.box;
    myDisplay = button(this, "Display Options...", 558, 436, 134);
    layOut();
    connect(row.accept, &QPushButton::clicked, this, [this] { onOk(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
    connect(myDisplay, &QPushButton::clicked, this, [this] { onDisplayOptions(); });
}

void McuSettingsDlg::layOut()
{
    // At 1000 wide dw is 300, so left is 252 + 100 = 352. The tree is then 332 wide, and the panel
    // starts at 370 and is 622 wide, against 270 and 422 at the base width: the panel gained 200
    // and the left side 100. All of the extra height goes to the frame, tree and panel.
    const int dw = width() - kWidth, dh = height() - kHeight;
    const int left = 252 + dw / 3;
    myFrame->setGeometry(8, 4, left, 420 + dh);
    myGroupBy->setGeometry(80, 20, left - 82, 24);
    myTree->setGeometry(18, 52, left - 20, 332 + dh);
    myOnlyProgrammable->setGeometry(18, 392 + dh, left - 20, 22);
    const QRect panel(left + 18, 10, width() - left - 26, 414 + dh);
    // Until initDialog the placeholder takes the panel's rectangle. Once it is deleted the tree
    // receives the rectangle instead, for the panels it shows.
    if (myPanelArea)
        myPanelArea->setGeometry(panel);
    else
        myTree->SetPanelRect(panel);
    myButtons->move(panel.left(), 436 + dh);
    myDisplay->move(width() - 8 - myDisplay->width(), 436 + dh);
}

void McuSettingsDlg::resizeEvent(QResizeEvent* event)
{
    ModalDialog::resizeEvent(event);
    layOut();
}

McuSettingsDlg::~McuSettingsDlg()
{
    // The tree's items own panels that are children of this dialog: the tree goes first.
    delete myTree;
}

// Order matters here: the snapshot is taken before a scheme is shown, because a selected panel may
// write into the CAMs, and the tree gets its host and panel rectangle before schemes are added.
void McuSettingsDlg::initDialog()
{
    // Holds the written-out function states of each CAM under its id, as they were before this
    // run.
    mySnapshot.clear();
    CAMManager* cams = Singleton<CAMManager>::Instance();
    for (auto it = cams->Begin(); it != cams->End(); ++it) {
        std::string text;
        (*it)->GetMcuCode().GetMethodState(false).Write(text);
        mySnapshot[(*it)->GetId()] = text;
    }
    // The geometry is read before the placeholder goes, and the pointer is cleared so that layOut
    // turns to the tree from then on.
    const QRect panel = myPanelArea->geometry();
    delete myPanelArea;
    myPanelArea = nullptr;
    myTree->SetUp(this, panel);

    // The scheme names double as the texts of the combo box: ShowScheme is handed the chosen text,
    // so the two spellings must stay identical.
    auto* byInstance = new McuTreeScheme("Instance Name");
    byInstance->AddRoot(new McuInstanceNode(true));
    myTree->AddScheme(byInstance);

    auto* byType = new McuTreeScheme("CAM Type");
    auto* typeRoot = new McuTypeNode(true);
    typeRoot->AddChild(new McuInstanceNode(false));
    byType->AddRoot(typeRoot);
    myTree->AddScheme(byType);

    // Two branches hang below a chip: its instances directly, and its types with their instances
    // beneath them.
    auto* byChip = new McuTreeScheme("Chip Name");
    auto* chipRoot = new McuChipNode(true);
    chipRoot->AddChild(new McuInstanceNode(true));
    auto* chipTypes = new McuTypeNode(true);
    chipTypes->AddChild(new McuInstanceNode(false));
    chipRoot->AddChild(chipTypes);
    byChip->AddRoot(chipRoot);
    myTree->AddScheme(byChip);

    // The combo box keeps its entries sorted.
    for (const char* name : {"CAM Type", "Chip Name", "Instance Name"})
        myGroupBy->addItem(name);
    // The combo box is not connected yet, so setting its index shows nothing by itself and
    // ShowScheme has to be called for the starting scheme. Connecting earlier would also show a
    // scheme while the entries were still being added.
    myGroupBy->setCurrentIndex(myGroupBy->findText("CAM Type"));
    myTree->ShowScheme("CAM Type");
    myOnlyProgrammable->setChecked(McuDisplay().OnlyShowProgrammable);

    connect(myGroupBy, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { myTree->ShowScheme(text.toStdString()); });
    // Uses clicked, which setChecked does not emit. The choice goes straight to the display
    // manager and is not part of the snapshot that Cancel restores.
    connect(myOnlyProgrammable, &QCheckBox::clicked, this, [this](bool checked) {
        McuDisplay().OnlyShowProgrammable = checked;
        myTree->Refresh();
    });
}

int McuSettingsDlg::DoModal()
{
    initDialog();
    return RunModalLoop();
}

void McuSettingsDlg::done(int result)
{
    // The flag limits the write-back and restore to the first call, since done can be reached
    // again for the same dialog.
    if (!myCleared) {
        myCleared = true;
        // The selected panel writes back and the tree empties, whichever way the dialog closes.
        myTree->ShowScheme("");
        if (result == QDialog::Accepted) {
            vemo::sheetHost().SetModified();
        } else {
            // This must come after the tree has emptied: the last panel has just written its ticks
            // into the CAMs, and restoring first would let them survive a Cancel. A CAM whose id
            // is not in the snapshot is read from an empty string.
            CAMManager* cams = Singleton<CAMManager>::Instance();
            for (auto it = cams->Begin(); it != cams->End(); ++it) {
                McuMethodState state;
                auto found = mySnapshot.find((*it)->GetId());
                state.Read(found == mySnapshot.end() ? std::string() : found->second);
                (*it)->GetMcuCode().SetMethodState(state);
            }
        }
    }
    ModalDialog::done(result);
}

void McuSettingsDlg::onOk()
{
    accept();
}

void McuSettingsDlg::onCancel()
{
    reject();
}

void McuSettingsDlg::onDisplayOptions()
{
    McuDisplayDlg dialog(this);
    // Observers hear of the options just when OK has stored them; a cancelled dialog has changed
    // nothing.
    if (dialog.DoModal() == QDialog::Accepted)
        McuDisplay().NotifyObservers();
}

// ---- McuModuleSettingsDlg

McuModuleSettingsDlg::McuModuleSettingsDlg(CAMg& cam, QWidget* parent) : ModalDialog(parent), myCam(cam)
{
    setModal(true);
    // The code view takes what a larger window adds; the buttons keep to the bottom edge.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    myPanelArea = new QWidget(this);
    const vemo::DialogButtonRow& row =
        PlaceButtonRow(8, 404, 90, 26, 6, "OK", "Cancel", [] { return kHelpContext; });
    myButtons = row.box;
    myDisplay = button(this, "Display Options...", 458, 404, 134);
    layOut();
    connect(row.accept, &QPushButton::clicked, this, [this] { onOk(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
    connect(myDisplay, &QPushButton::clicked, this, [this] {
        McuDisplayDlg dialog(this);
        if (dialog.DoModal() == QDialog::Accepted)
            McuDisplay().NotifyObservers();
    });
}

// Only the height stretches the parts downwards: at 540 high dh is 100, so the panel is 486 high
// and the buttons sit at 504. The extra width goes to the panel, and the display button keeps 8
// pixels from the right edge.
void McuModuleSettingsDlg::layOut()
{
    const int dh = height() - kHeight;
    const QRect panel(8, 8, width() - 16, 386 + dh);
    // The constructor lays out before the view exists, so the placeholder stands in for it.
    if (myView)
        myView->setGeometry(panel);
    else if (myPanelArea)
        myPanelArea->setGeometry(panel);
    myButtons->move(8, 404 + dh);
    myDisplay->move(width() - 8 - myDisplay->width(), 404 + dh);
}

void McuModuleSettingsDlg::resizeEvent(QResizeEvent* event)
{
    ModalDialog::resizeEvent(event);
    layOut();
}

// Selects the instance display scheme before filling the view, as McuInstanceItem does when it is
// selected in the tree. The view is given its place and its initial update before the function
// sets are added.
void McuModuleSettingsDlg::initDialog()
{
    setWindowTitle(QString::fromStdString("\"" + myCam.GetInstanceName() + "\" C Code Functions"));
    McuDisplay().SetScheme(McuDisplayManager::kInstanceScheme, true);
    const QRect panel = myPanelArea->geometry();
    delete myPanelArea;
    myPanelArea = nullptr;
    myView = new McuCodeView(this);
    myView->setGeometry(panel);
    myView->show();
    myView->OnInitialUpdate();
    McuInstanceItem::FillCodeView(*myView, &myCam);
}

int McuModuleSettingsDlg::DoModal()
{
    initDialog();
    return RunModalLoop();
}

// Stores the view's states into the code it shows and marks the sheet modified, even if no tick
// changed. Cancel bypasses this function.
void McuModuleSettingsDlg::onOk()
{
    myView->StoreStates();
    vemo::sheetHost().SetModified();
    accept();
}

namespace vemo {

void installCamCodeFunctionsDialog()
{
    // The handler blocks until the dialog closes, so the dialog can live on the stack and the CAM
    // reference needs to last just that long. It returns true after Cancel as well.
    setCamCodeFunctionsHandler([](CAMg& cam, QWidget* owner) {
        McuModuleSettingsDlg dialog(cam, owner);
        dialog.DoModal();
        return true;
    });
}

} // namespace vemo
