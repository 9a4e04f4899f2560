/*
 * Implements the pages of the C code settings sheet, which move values between their widgets and
 * the shared McuCodeOptions. A page fills its widgets on its first Activate; where it has input to
 * check, OnKillActive refuses to let go until the input is valid, and OnOK then writes the
 * options. The reconfiguration page differs: it writes a chip's settings as soon as another chip
 * is chosen, so it keeps a snapshot that OnCancel restores. The two chip list pages share
 * createList and compare old and new states to decide whether the sheet was modified.
 */
#include "statedriven/ui/McuOptionPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuNameChecker.h"
#include "platform/Cp1252.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/McuFileWriter.h"
#include "statedriven/ui/McuCheckView.h"

namespace {

std::vector<chip*> registryChips()
{
    return Singleton<ChipManager>::Instance()->GetChips();
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Identifiers of ANSI C: a letter or '_' first, then letters, digits and '_'.
bool compilesAsPrefix(const std::string& prefix)
{
    // No prefix is valid, since names then stay as they are. "m_2" passes, while "2m" fails on its
    // first character and a letter with an accent fails because its byte is above 127.
    if (prefix.empty())
        return true;
    if (!isAsciiLetter(prefix[0]) && prefix[0] != '_')
        return false;
    for (unsigned char c : prefix)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_')
            return false;
    return true;
}

} // namespace

// ---- page base

McuPropertyPage::McuPropertyPage(int dialogId, const char* caption) : myDialogId(dialogId), myCaption(caption)
{
}

void McuPropertyPage::Activate()
{
    // Later activations keep what the user has typed. The flag is set before the call, so an
    // Activate from within OnInitDialog would not fill the page twice.
    if (!myInitialized) {
        myInitialized = true;
        OnInitDialog();
    }
}

bool McuPropertyPage::readInt(QLineEdit* field, int& value)
{
    const std::string text = field->text().trimmed().toStdString();
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The end pointer must reach the terminator, so "12ab" is refused and not read as 12. The int
    // limits matter where long has 64 bits: 3000000000 converts without ERANGE there but doesn't
    // fit. On refusal value is left untouched.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        VMMsgBox::Show("Please enter an integer.", this, nullptr, MB_OK | MB_ICONEXCLAMATION, false, "");
        field->setFocus();
        field->selectAll();
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool McuPropertyPage::checkMinimum(QLineEdit* field, int value, int minimum)
{
    // The minimum itself is accepted: with 8, an entry of 8 passes and 7 brings up the message.
    // The field is then focused and selected, so that typing replaces the entry.
    if (value >= minimum)
        return true;
    char text[64];
    std::snprintf(text, sizeof text, "Please enter a value of %d or greater.", minimum);
    VMMsgBox::Show(text, this, nullptr, MB_OK | MB_ICONWARNING, false, "");
    field->setFocus();
    field->selectAll();
    return false;
}

// ---- General

McuPageGeneral::McuPageGeneral() : McuPropertyPage(kDialogId, "General")
{
    auto* layout = new QVBoxLayout(this);
    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(new QLabel("Prefix all names with"));
    myPrefixEdit = new QLineEdit;
    prefixRow->addWidget(myPrefixEdit);
    layout->addLayout(prefixRow);
    auto* countRow = new QHBoxLayout;
    myTruncateCheck = new QCheckBox("Truncate names to ");
    myCountEdit = new QLineEdit;
    myCountEdit->setMaximumWidth(60);
    countRow->addWidget(myTruncateCheck);
    countRow->addWidget(myCountEdit);
    countRow->addWidget(new QLabel("characters."));
    countRow->addStretch();
    layout->addLayout(countRow);
    layout->addStretch();
    connect(myTruncateCheck, &QCheckBox::toggled, this, [this](bool on) { myCountEdit->setEnabled(on); });
}

void McuPageGeneral::OnInitDialog()
{
    myPrefix = McuCodeOptions().GetPrefix();
    myTruncateCount = McuCodeOptions().GetTruncateCount();
    myTruncate = McuCodeOptions().IsTruncate();
    myPrefixEdit->setText(vemo::fromCp1252(myPrefix));
    myCountEdit->setText(QString::number(myTruncateCount));
    myTruncateCheck->setChecked(myTruncate);
    // Set directly because toggled is sent only on a change: a box that was already unchecked
    // sends nothing, and the field would stay enabled.
    myCountEdit->setEnabled(myTruncate);
}

bool McuPageGeneral::OnKillActive()
{
    const std::string prefix = vemo::toCp1252(myPrefixEdit->text());
    int count = 0;
    // The count must be a number even while truncation is off, because it is stored either way;
    // the minimum of 8 further down applies only when truncation is on.
    if (!readInt(myCountEdit, count))
        return false;
    if (!compilesAsPrefix(prefix)) {
        const std::string question = "Prefixing functions and variables with \"" + prefix +
                                     "\"\nwill not compile under ANSI C.\n\nDo you still wish to continue?";
        // The box's first button is the rightmost one: No.
        if (VMMsgBox::Show(question.c_str(), this, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1, false,
                           "") != IDYES) {
            myPrefixEdit->setFocus();
            return false;
        }
    }
    const bool truncate = myTruncateCheck->isChecked();
    if (truncate && !checkMinimum(myCountEdit, count, 8))
        return false;
    // The members change together and only after all checks have passed, so a refused page leaves
    // the last accepted values in place.
    myPrefix = prefix;
    myTruncate = truncate;
    myTruncateCount = count;
    return true;
}

void McuPageGeneral::OnOK()
{
    // Writes the members and not the fields, so text typed since the last successful OnKillActive
    // has no effect here.
    McuCodeOptions().SetPrefix(myPrefix);
    McuCodeOptions().SetTruncate(myTruncate);
    McuCodeOptions().SetTruncateCount(myTruncateCount);
    vemo::sheetHost().SetModified();
}

// ---- Reconfiguration

McuPageReconfig::McuPageReconfig() : McuPropertyPage(kDialogId, "Reconfiguration")
{
    auto* layout = new QVBoxLayout(this);
    auto* chipRow = new QHBoxLayout;
    auto* showLabel = new QLabel("Show settings for");
    myChips = new QComboBox;
    myChips->setMinimumWidth(180);
    chipRow->addWidget(showLabel);
    chipRow->addWidget(myChips);
    chipRow->addStretch();
    layout->addLayout(chipRow);

    auto* initLabel = new QLabel("Initial reconfiguration data buffer size (Minimum 8 bytes)");
    layout->addWidget(initLabel);
    auto* initRow = new QHBoxLayout;
    myInitEdit = new QLineEdit;
    myInitEdit->setMaximumWidth(80);
    auto* initBytes = new QLabel("bytes.");
    initRow->addWidget(myInitEdit);
    initRow->addWidget(initBytes);
    myNeedLabel = new QLabel;
    initRow->addSpacing(12);
    initRow->addWidget(myNeedLabel);
    initRow->addStretch();
    layout->addLayout(initRow);

    myGrowCheck = new QCheckBox("Enable automatic growth of the reconfiguration data buffer.");
    layout->addWidget(myGrowCheck);
    auto* growRow = new QHBoxLayout;
    auto* growLabel = new QLabel("Grow by");
    myGrowEdit = new QLineEdit;
    myGrowEdit->setMaximumWidth(80);
    auto* growBytes = new QLabel("bytes.");
    growRow->addWidget(growLabel);
    growRow->addWidget(myGrowEdit);
    growRow->addWidget(growBytes);
    growRow->addStretch();
    layout->addLayout(growRow);

    myApplyAll = new QPushButton("Apply To All");
    myApplyAll->setAutoDefault(false);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch();
    applyRow->addWidget(myApplyAll);
    layout->addLayout(applyRow);
    layout->addStretch();
    myLabels = {showLabel, initLabel, initBytes, growLabel, growBytes};

    connect(myChips, &QComboBox::currentIndexChanged, this, [this] { onSelectionChanged(); });
    connect(myGrowCheck, &QCheckBox::toggled, this, [this] { updateGrowEnabling(); });
    connect(myApplyAll, &QPushButton::clicked, this, [this] { OnApplyToAll(); });
}

const chip* McuPageReconfig::chipAt(int index) const
{
    // Gives null for the "<No Chips>" entry, which carries no pointer, and for an index of -1.
    return static_cast<const chip*>(myChips->itemData(index).value<void*>());
}

int McuPageReconfig::indexOfChip(const chip* c) const
{
    // Without this test a null chip would match the "<No Chips>" entry, since chipAt gives null
    // for it.
    if (!c)
        return -1;
    for (int i = 0; i < myChips->count(); ++i)
        if (chipAt(i) == c)
            return i;
    return -1;
}

void McuPageReconfig::OnInitDialog()
{
    Singleton<McuNameChecker>::Instance()->Reset();
    McuFileCode& code = *Singleton<McuFileCode>::Instance();
    // The rebuilt code supplies the chips listed below and is also what onSelectionChanged
    // computes the buffer need from, so it has to be up to date before either.
    code.Rebuild();
    {
        // Adding the first entry makes it current, which would otherwise send a selection change
        // while the list is still being filled.
        const QSignalBlocker block(myChips);
        for (McuFileChip* fc : code.GetChips())
            if (fc->GetChip() && fc->GetChip()->IsReconfigurable())
                myChips->addItem(vemo::fromCp1252(fc->GetName()),
                                 QVariant::fromValue(static_cast<void*>(fc->GetChip())));
    }
    myHasChips = myChips->count() > 0;
    if (myHasChips) {
        {
            const QSignalBlocker block(myChips);
            myChips->setCurrentIndex(0);
        }
        myApplyAll->setEnabled(myChips->count() > 1);
        // Called by hand because the signals were blocked. No chip is shown yet, so nothing is
        // stored and the snapshot taken next holds the settings as they were before the page
        // opened.
        onSelectionChanged();
        for (int i = 0; i < myChips->count(); ++i)
            mySnapshot[chipAt(i)] = McuCodeOptions().GetReconfigSettings(chipAt(i));
        return;
    }
    {
        const QSignalBlocker block(myChips);
        myChips->addItem("<No Chips>");
        // Greys out the entry itself, which needs the item model behind the combo box; the cast
        // gives null if the box uses another kind of model.
        if (auto* model = qobject_cast<QStandardItemModel*>(myChips->model()))
            model->item(0)->setEnabled(false);
    }
    myChips->setEnabled(false);
    myInitEdit->setText("0");
    myGrowEdit->setText("0");
    for (QWidget* w : std::initializer_list<QWidget*>{myInitEdit, myGrowEdit, myGrowCheck, myApplyAll})
        w->setEnabled(false);
    for (QLabel* l : myLabels)
        l->setEnabled(false);
}

bool McuPageReconfig::validate()
{
    int init = 0;
    int grow = 0;
    if (!readInt(myInitEdit, init) || !checkMinimum(myInitEdit, init, 8))
        return false;
    // The growth must be a number even when growth is off, as storeShown saves it in either case.
    // Its lower bound of 0 is checked only while growth is on.
    if (!readInt(myGrowEdit, grow))
        return false;
    if (myGrowCheck->isChecked() && !checkMinimum(myGrowEdit, grow, 0))
        return false;
    // Both sizes are taken over together once everything has passed, so a bad growth value doesn't
    // leave a new initial size behind.
    myInitSize = init;
    myGrowSize = grow;
    return true;
}

void McuPageReconfig::storeShown()
{
    // The sizes come from the last successful validate but the check box is read now, so callers
    // run validate first.
    if (myShownChip)
        McuCodeOptions().SetReconfigSettings(myShownChip, myGrowCheck->isChecked(), myInitSize, myGrowSize);
}

void McuPageReconfig::onSelectionChanged()
{
    // myReselecting stops the nested call that setCurrentIndex causes further down when a refused
    // choice is put back.
    if (myReselecting || !myHasChips)
        return;
    // The entry of the chip shown so far, found by the chip it carries (names may share a prefix).
    const int shown = indexOfChip(myShownChip);
    if (shown >= 0) {
        // The fields still hold the old chip's values although the box already shows the new one.
        // If chip A has 4 as its initial size and B is chosen, the minimum of 8 refuses it, the
        // box returns to A and the typed text stays for correction.
        if (!validate()) {
            myReselecting = true;
            myChips->setCurrentIndex(shown);
            myReselecting = false;
            return;
        }
        storeShown();
    }
    const int selected = myChips->currentIndex();
    myShownChipName = vemo::toCp1252(myChips->itemText(selected));
    myShownChip = chipAt(selected);
    const ReconfigSettings s = McuCodeOptions().GetReconfigSettings(myShownChip);
    myInitEdit->setText(QString::number(s.nInitSize));
    myGrowEdit->setText(QString::number(s.nGrowSize));
    myGrowCheck->setChecked(s.bDynamicGrow);
    // Needed because setChecked sends no signal when the new chip has the same growth setting as
    // the old one.
    updateGrowEnabling();
    const int need = ChipUpdateBufferNeed(*Singleton<McuFileCode>::Instance(), myShownChip);
    myNeedLabel->setText(need > 0 ? QString("Two calls of its largest CAM function need %1 bytes.").arg(need)
                                  : QString());
}

void McuPageReconfig::updateGrowEnabling()
{
    // Does nothing without chips, so the field stays disabled as OnInitDialog left it.
    if (myHasChips)
        myGrowEdit->setEnabled(myGrowCheck->isChecked());
}

void McuPageReconfig::OnApplyToAll()
{
    if (!myHasChips || !validate())
        return;
    // The shown chip is stored before the question, so its edits are kept even if the user
    // declines; the other chips change only after OK.
    storeShown();
    if (VMMsgBox::Show("This will overwrite the Reconfiguration Settings for all listed chips.", this,
                       "C Code Settings", MB_OKCANCEL | MB_ICONWARNING, false, "") != IDOK)
        return;
    for (int i = 0; i < myChips->count(); ++i)
        McuCodeOptions().SetReconfigSettings(chipAt(i), myGrowCheck->isChecked(), myInitSize, myGrowSize);
}

bool McuPageReconfig::OnKillActive()
{
    // Without chips the fields hold "0", which would fail the minimum of 8 and lock the user on
    // the page.
    return !myHasChips || validate();
}

void McuPageReconfig::OnOK()
{
    if (!myHasChips)
        return;
    // The shown chip's edits are stored only on leaving it or on Apply To All, so the last one
    // shown is stored here, before the comparison.
    if (indexOfChip(myShownChip) >= 0 && validate())
        storeShown();
    bool changed = false;
    // Compares with the state at opening and not with the last store, so a value that was changed
    // and then changed back doesn't mark the sheet as modified.
    for (const auto& [c, before] : mySnapshot)
        if (!(McuCodeOptions().GetReconfigSettings(c) == before))
            changed = true;
    if (changed)
        vemo::sheetHost().SetModified();
}

void McuPageReconfig::OnCancel()
{
    // Choosing another chip and Apply To All have already written to the options, so cancelling
    // has to put the old settings back. With no snapshot taken, the loop does nothing.
    for (const auto& [c, s] : mySnapshot)
        McuCodeOptions().SetReconfigSettings(c, s.bDynamicGrow, s.nInitSize, s.nGrowSize);
}

// ---- chip lists

McuChipListPage::McuChipListPage(int dialogId, const char* caption, int listId, const char* title)
    : McuPropertyPage(dialogId, caption), myListId(listId), myTitle(title)
{
    auto* layout = new QVBoxLayout(this);
    myPlaceholder = new QWidget;
    myPlaceholder->setMinimumSize(380, 220);
    layout->addWidget(myPlaceholder);
}

void McuChipListPage::createList()
{
    // Runs once per page, since it deletes the placeholder whose place it takes; Activate ensures
    // that by calling OnInitDialog a single time.
    myList = new McuCheckView;
    myList->setObjectName(QString::number(myListId));
    myList->setFrameShape(QFrame::Box);
    myList->setMinimumSize(myPlaceholder->minimumSize());
    // Takes the larger of both sizes in each direction: a placeholder of 600 x 200 with a minimum
    // of 380 x 220 gives 600 x 220.
    const QSize size = myPlaceholder->size().expandedTo(myPlaceholder->minimumSize());
    myList->resize(size);
    layout()->replaceWidget(myPlaceholder, myList);
    delete myPlaceholder;
    myPlaceholder = nullptr;
    // Kept hidden until the page has added and sorted its items, so the list doesn't appear half
    // filled.
    myList->hide();
    myList->OnInitialUpdate();
    myList->SetTitle(myTitle);
}

McuPagePrimary::McuPagePrimary()
    : McuChipListPage(kDialogId, "Primary Configuration", kListId, "Output Primary Configuration Data For:")
{
}

void McuPagePrimary::OnInitDialog()
{
    Singleton<McuDisplayManager>::Instance()->SetScheme(McuDisplayManager::kGeneralScheme, true);
    createList();
    for (chip* c : registryChips())
        myList->AddItem(c->GetChipName(), McuCodeOptions().IsPrimaryConfigOn(c) ? 1 : 0, c);
    myList->Sort();
    myList->show();
}

void McuPagePrimary::OnOK()
{
    bool changed = false;
    for (chip* c : registryChips()) {
        // Asks with the same text and chip that AddItem was given, so a change to the item text in
        // OnInitDialog must be made here as well.
        const bool on = myList->GetState(c->GetChipName(), c) != 0;
        // Compared before the write, because afterwards the old state is gone.
        if (McuCodeOptions().IsPrimaryConfigOn(c) != on)
            changed = true;
        McuCodeOptions().SetPrimaryConfigOn(c, on);
    }
    if (changed)
        vemo::sheetHost().SetModified();
}

McuPageClocks::McuPageClocks()
    : McuChipListPage(kDialogId, "Clocks", kListId, "Generate Code to Manage Clocks For:")
{
}

void McuPageClocks::OnInitDialog()
{
    Singleton<McuDisplayManager>::Instance()->SetScheme(McuDisplayManager::kGeneralScheme, true);
    createList();
    myChipList.clear();
    for (chip* c : registryChips()) {
        if (c->IsReconfigurable()) {
            myList->AddItem(c->GetChipName(), McuCodeOptions().IsClocksOn(c) ? 1 : 0, c);
        } else {
            // Listed so the user can see why the chip has no choice, but unchecked and disabled.
            // The longer text is also the item's key, so EnableItem has to be given the same one.
            const std::string text = c->GetChipName() + "  (Not Reconfigurable)";
            myList->AddItem(text, 0, c);
            myList->EnableItem(text, false, c);
        }
        myChipList.push_back(c);
    }
    myList->Sort();
    myList->show();
}

void McuPageClocks::OnOK()
{
    bool changed = false;
    for (chip* c : myChipList) {
        // These items stand under the longer text, so the plain chip name would not look them up.
        // Skipping them also leaves their stored clock setting as it was.
        if (!c->IsReconfigurable())
            continue;
        const bool on = myList->GetState(c->GetChipName(), c) != 0;
        if (McuCodeOptions().IsClocksOn(c) != on)
            changed = true;
        McuCodeOptions().SetClocksOn(c, on);
    }
    if (changed)
        vemo::sheetHost().SetModified();
}

// ---- CRC16

McuPageCRC16::McuPageCRC16() : McuPropertyPage(kDialogId, "CRC16")
{
    auto* layout = new QVBoxLayout(this);
    const char* names[3] = {"None", "Speed Optimized", "Size Optimized"};
    const char* notes[3] = {"It will not be possible to use CRC in reconfigurations.",
                            "Table-driven algorithm.  Requires 512 bytes for the table.",
                            "Small, CPU intensive function."};
    // The position of a button is the mode number it stands for, both when the page is filled and
    // in OnOK, so the order of the two arrays must not change.
    for (int i = 0; i < 3; ++i) {
        myChoices[i] = new QRadioButton(names[i]);
        layout->addWidget(myChoices[i]);
        layout->addWidget(new QLabel(notes[i]));
    }
}

void McuPageCRC16::OnInitDialog()
{
    const int mode = McuCodeOptions().GetCrc16Mode();
    // A stored mode other than 1 or 2 selects "None": a mode of 3, for example, gives button 0.
    myChoices[mode == 1 || mode == 2 ? mode : 0]->setChecked(true);
}

void McuPageCRC16::OnOK()
{
    int mode = 0;
    // Radio buttons with the same parent exclude each other, so at most one sets the mode; with
    // none checked it stays 0.
    for (int i = 0; i < 3; ++i)
        if (myChoices[i]->isChecked())
            mode = i;
    McuCodeOptions().SetCrc16Mode(mode);
}
