/*
 * Shows the circuits held by the shared circuit manager and lets the user add, mark, remove and
 * generate them. The manager owns the truth: additions go to it first, are validated there, and
 * the rows are then rebuilt from its list. Each row carries its Circuit pointer as item data,
 * which sorting, colouring and the check box handler read back. Filling rows raises the same
 * change signal as a user's click, so myFilling is set meanwhile to keep the handler out.
 * Generation starts only when each device group has a circuit marked as primary.
 */
#include "statedriven/ui/StateDrivenMainDlg.h"

#include "chip/ChipTypes.h"
#include "foundation/MenuButton.h"
#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/WaitCursor.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"
#include "statedriven/ui/GenerateDlg.h"
#include "statedriven/ui/LoadChipsDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The ids tie the menu entries made in initDialog to the branches of OnCommand, so the two must
// differ.
constexpr int kFromFiles = 5576;
constexpr int kFromChips = 5577;

// The text is RTF, so braces and backslashes are markup and have to stay balanced when the wording
// is edited.
const char* const kPrimaryRequired =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
    "Arial;}}\\viewkind4\\uc1"
    "\\pard\\b\\f0\\fs20 Full Primary Configuration Required.\\par\\par\\b0\\fs20 At least one circuit from "
    "each "
    "DeviceID group must be selected \\par\nto generate a full primary configuration.  \\par}";

std::vector<std::string> platformChooser(QWidget* parent)
{
    std::vector<std::string> paths;
    // Qt returns an empty list when the dialog is cancelled, and OnAddFromFiles takes an empty
    // result as nothing to do.
    for (const QString& p : QFileDialog::getOpenFileNames(parent, "Open", QString(), "QCF Files (*.qcf)"))
        paths.push_back(p.toStdString());
    return paths;
}

StateDrivenMainDlg::FileChooser& fileChooser()
{
    // One chooser serves all dialogs of the process; it is created on first use and returned by
    // reference so that SetFileChooser can replace it.
    static StateDrivenMainDlg::FileChooser chooser = platformChooser;
    return chooser;
}

std::string lowerCase(std::string s)
{
    // tolower is undefined for negative values other than EOF, and char may be signed, hence the
    // cast. Folding works byte by byte.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// ---- the list

CCircuitListCtrl::CCircuitListCtrl(QWidget* parent) : CListCtrlEx(parent)
{
    SetEmptyText("Click \"Add Circuits\" to begin.");
}

QColor CCircuitListCtrl::GroupColour(int groupIndex)
{
    static const QColor palette[6] = {QColor(210, 225, 255), QColor(255, 255, 225), QColor(255, 220, 220),
                                      QColor(225, 255, 225), QColor(255, 225, 255), QColor(255, 240, 230)};
    // The second modulo keeps negative indexes in range, as % keeps the sign in C++: -1 gives -1 +
    // 6 = 5, while 7 gives 1.
    return palette[((groupIndex % 6) + 6) % 6];
}

void CCircuitListCtrl::UpdateColours()
{
    const bool several = Circuits().GetGroupCount() > 1;
    for (int row = 0; row < GetItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // The empty brush also takes away the colour a row got while there were more groups.
        const QBrush brush =
            several ? QBrush(GroupColour(Circuits().GetGroupIndex(CircuitAt(row)))) : QBrush();
        for (int column = 0; column < columnCount(); ++column)
            item->setBackground(column, brush);
    }
}

void CCircuitListCtrl::SortRows()
{
    // Taking the items out passes their ownership to this list until they are added again below.
    // The items themselves are kept, so check marks and circuit pointers survive the sort.
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    auto circuitOf = [](QTreeWidgetItem* item) {
        // The pointer is read from column 0's user data, so SetItemData must have stored it there
        // before a row is sorted.
        return reinterpret_cast<Circuit*>(std::intptr_t(item->data(0, Qt::UserRole).toLongLong()));
    };
    // Ids compare as numbers and names break ties: 12 "b", 12 "A", 5 "z" become 5 "z", 12 "A", 12
    // "b". Rows equal in both keep their order. The comparison reads the circuits, so each row's
    // circuit must still exist.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const Circuit* x = circuitOf(a);
        const Circuit* y = circuitOf(b);
        if (x->GetDeviceId() != y->GetDeviceId())
            return x->GetDeviceId() < y->GetDeviceId();
        return lowerCase(x->GetName()) < lowerCase(y->GetName());
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    UpdateColours();
}

// ---- the dialog

StateDrivenMainDlg::StateDrivenMainDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("State-driven Dynamic Configuration");
    setModal(true);
    resize(640, 380);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    myList = new CCircuitListCtrl;
    myList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    myList->setSelectionBehavior(QAbstractItemView::SelectRows);
    left->addWidget(myList);
    auto* legend = new QHBoxLayout;
    // This box is only a legend for the check marks in the rows: it is ticked and cannot be
    // changed.
    auto* box = new QCheckBox;
    box->setChecked(true);
    box->setEnabled(false);
    legend->addWidget(box);
    legend->addWidget(new QLabel(": Full primary configuration will be generated."));
    legend->addStretch(1);
    left->addLayout(legend);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    myGenerate = new QPushButton("Generate...");
    myGenerate->setDefault(true);
    myGenerate->setEnabled(false);
    myClose = new QPushButton("Close");
    myHelp = new QPushButton("Help");
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    myAdd = new MenuButton;
    myAdd->setText("Add Circuits");
    myRemove = new QPushButton("Remove Selected");
    // The cast gives the braced list a single element type, which the loop needs. With
    // auto-default off, a focused button does not take the Enter key from Generate.
    for (QPushButton* b : {myClose, myHelp, static_cast<QPushButton*>(myAdd), myRemove})
        b->setAutoDefault(false);
    right->addWidget(myGenerate);
    right->addWidget(myClose);
    right->addWidget(myHelp);
    right->addWidget(line);
    right->addWidget(myAdd);
    right->addWidget(myRemove);
    right->addStretch(1);
    layout->addLayout(right);

    connect(myAdd, &MenuButton::command, this, [this](int id) { OnCommand(id); });
    connect(myRemove, &QPushButton::clicked, this, [this] { OnRemoveSelected(); });
    connect(myGenerate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(myClose, &QPushButton::clicked, this, [this] { accept(); });
    connect(myHelp, &QPushButton::clicked, this, [] { vemo::sheetHost().ShowHelpContext(kHelpContext); });
    // Changes to a row's colour or data also arrive here. Comparing the box with the circuit's
    // mark lets only a real change of the mark through, so recolouring after a removal does not
    // mark the design as modified.
    connect(myList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (myFilling || column != 0)
            return;
        auto* c = reinterpret_cast<Circuit*>(std::intptr_t(item->data(0, Qt::UserRole).toLongLong()));
        const bool checked = item->checkState(0) == Qt::Checked;
        if (!c || checked == c->IsPrimary())
            return;
        c->SetPrimary(checked);
        vemo::sheetHost().SetModified(); // the design file saves the mark
    });
}

StateDrivenMainDlg::FileChooser StateDrivenMainDlg::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(fileChooser());
    // An empty function brings back the file dialog. The previous chooser is returned so that the
    // caller can put it back.
    fileChooser() = chooser ? std::move(chooser) : FileChooser(platformChooser);
    return previous;
}

void StateDrivenMainDlg::initDialog()
{
    myAdd->AddMenuItem(kFromFiles, "From Circuit Files...");
    myAdd->AddMenuItem(kFromChips, "From Chips...");
    myAdd->SetButtonCommand(kFromFiles);
    myList->InsertColumn(0, "Circuit", 140);
    myList->InsertColumn(1, "DeviceID", 70);
    myList->InsertColumn(2, "Type", 70);
    myList->InsertColumn(3, "Source", 70);
    // Validation comes before the rows are made, so the list shows what the manager holds
    // afterwards.
    if (!Circuits().ValidateCircuits())
        VMMsgBox::Show(Circuits().GetValidationReport().c_str(), this, "Circuit Error",
                       MB_OK | MB_ICONEXCLAMATION, true, "");
    rebuildList();
}

int StateDrivenMainDlg::DoModal()
{
    {
        // The inner block ends the wait cursor before the modal loop starts; otherwise it would
        // last as long as the dialog is open.
        vemo::WaitCursor wait;
        initDialog();
    }
    return RunModalLoop();
}

void StateDrivenMainDlg::AddCircuitToList(Circuit* circuit)
{
    // The old value is restored at the end because rebuildList calls this with the flag already
    // set and relies on it staying set. Without the flag, the handler could see a new row's box
    // before it is ticked and clear the mark of a primary circuit.
    const bool filling = myFilling;
    myFilling = true;
    // The leading blanks affect only the display; SortRows compares the circuits' names, not the
    // row texts.
    const int row = myList->InsertItem(myList->GetItemCount(), "   " + circuit->GetName());
    QTreeWidgetItem* item = myList->topLevelItem(row);
    myList->SetItemData(row, reinterpret_cast<std::intptr_t>(circuit));
    myList->SetItemText(row, 1, std::to_string(circuit->GetDeviceId()));
    myList->SetItemText(row, 2, GetChipTypeName(circuit->GetChipType()));
    myList->SetItemText(row, 3, circuit->GetSourceType());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, circuit->IsPrimary() ? Qt::Checked : Qt::Unchecked);
    myGenerate->setEnabled(true);
    myList->SortRows();
    myFilling = filling;
}

void StateDrivenMainDlg::rebuildList()
{
    myFilling = true;
    myList->DeleteAllItems();
    for (Circuit* c : Circuits().GetAllCircuits())
        AddCircuitToList(c);
    // Adding a row can only switch the button on, so an empty list has to switch it off here.
    myGenerate->setEnabled(myList->GetItemCount() > 0);
    myList->UpdateColours();
    myFilling = false;
}

void StateDrivenMainDlg::OnCommand(int id)
{
    if (id == kFromFiles)
        OnAddFromFiles();
    else if (id == kFromChips)
        OnAddFromChips();
}

void StateDrivenMainDlg::finishAdding()
{
    // The design is marked only when validation succeeds, but the rows are rebuilt in both cases.
    if (Circuits().ValidateCircuits())
        vemo::sheetHost().SetModified();
    else
        VMMsgBox::Show(Circuits().GetValidationReport().c_str(), this, "Circuit Load Error",
                       MB_OK | MB_ICONEXCLAMATION, true, "");
    rebuildList();
}

void StateDrivenMainDlg::OnAddFromFiles()
{
    const std::vector<std::string> paths = fileChooser()(this);
    if (paths.empty())
        return;
    vemo::WaitCursor wait;
    for (const std::string& path : paths) {
        bool held = false;
        // The manager's list is read again for each path, so circuits added earlier in this loop
        // count too. Paths are compared as exact text: two spellings of the same file count as two
        // files.
        for (Circuit* c : Circuits().GetAllCircuits())
            held = held || (c->GetSourceType() == "QCF" && c->GetIdentifier() == path);
        if (held)
            continue;
        // The circuit is read before it is handed to the manager, and it is not deleted here.
        auto* c = new QcfCircuit;
        c->ReadFile(path);
        Circuits().AddCircuit(c);
    }
    finishAdding();
}

void StateDrivenMainDlg::OnAddFromChips()
{
    LoadChipsDlg chips(this);
    if (chips.DoModal() != QDialog::Accepted || chips.GetChosenChips().empty())
        return;
    vemo::WaitCursor wait;
    for (chip* target : chips.GetChosenChips()) {
        bool taken = false;
        // A chip counts as taken only through a ChipCircuit; the cast gives null for circuits of
        // other kinds, such as those read from files, and these are passed over.
        for (Circuit* c : Circuits().GetAllCircuits())
            if (auto* cc = dynamic_cast<ChipCircuit*>(c); cc && cc->GetChip() == target)
                taken = true;
        if (taken)
            continue;
        auto* c = new ChipCircuit;
        c->LoadFromChip(target);
        Circuits().AddCircuit(c);
    }
    finishAdding();
}

void StateDrivenMainDlg::OnRemoveSelected()
{
    // Without a selection nothing is removed, so the design must not be marked either.
    if (myList->selectedItems().isEmpty())
        return;
    vemo::sheetHost().SetModified();
    myFilling = true;
    // Row numbers shift with each deletion, so the selection is asked for again each time: with
    // rows 1 and 3 selected, deleting 1 moves the other to 2. The circuit is looked up before its
    // row goes.
    for (int row = myList->GetSelectedRow(); row >= 0; row = myList->GetSelectedRow()) {
        Circuits().RemoveCircuit(myList->CircuitAt(row));
        myList->DeleteItem(row);
    }
    myFilling = false;
    if (myList->GetItemCount() == 0)
        myGenerate->setEnabled(false);
    // Removal may leave fewer groups, so the remaining rows need new colours, which SortRows sets
    // at its end.
    myList->SortRows();
}

void StateDrivenMainDlg::OnGenerate()
{
    for (int g = 0; g < Circuits().GetGroupCount(); ++g) {
        const CircuitManager::Group& group = Circuits().GetGroup(g);
        // A single group without a mark stops the generation: with marks {yes, no} and {no}, the
        // second group brings up the message. none_of is also true for an empty range, so an empty
        // group would stop it too.
        if (std::none_of(group.begin(), group.end(), [](const Circuit* c) { return c->IsPrimary(); })) {
            VMMsgBox::Show(kPrimaryRequired, this, "State-driven Configuration Error", MB_OK | MB_ICONSTOP,
                           true, "");
            return;
        }
    }
    GenerateDlg sheet(this);
    sheet.DoModal();
    // The rows are rebuilt whatever the result of the sheet, so they match the manager's circuits
    // and marks again.
    rebuildList();
}
