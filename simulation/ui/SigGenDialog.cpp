/*
 * Runs the modal window in which the user edits one signal generator, writing straight into the
 * caller's object instead of a copy. Static tables describe the buttons and value groups;
 * construction builds the controls from them, fills them from the generator and then lays them out
 * for the current signal type and output mode. A number field that loses the focus is put in a
 * pending list and checked later, because checking at once would get in the way of the click that
 * took the focus. Actions that depend on the fields, such as changing the type, choosing a file or
 * leaving, settle or store them first. A refused value is replaced by the previous one and its
 * field gets the focus back.
 */
#include "simulation/ui/SigGenDialog.h"

#include "foundation/DdxUnitPrefix.h"
#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"
#include "simulation/instruments/InstrumentPictures.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/CHoverButton.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cctype>

namespace {

// While this is empty the file dialog is used; once set, it supplies the path instead.
SigGenDialog::ChooseHook chooseHook;
// The filter last chosen in this program run: 0 text, 1 wave, 2 all files.
int lastFilter = 0;

// The index of each entry is the filter number used by lastFilter and filterOfPath, so the order
// must match both.
const char* const kFilters[3] = {"Text Files (*.txt *.csv)", "Wave Files (*.wav)", "All Files (*)"};

// Dialog units of the template to pixels.
QRect du(int x, int y, int w, int h)
{
    // One horizontal unit is 1.5 pixels and one vertical unit 1.625, in integer arithmetic that
    // drops the fraction: du(134, 7, 50, 40) gives x 201, y 11, width 75 and height 65.
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

// One signal type button: the generator type it selects, its control id, the caption that also
// picks its bitmaps, and its position in dialog units.
struct TypeButtonDef
{
    int type, id;
    const char* caption;
    const char* tip;
    int x, y;
};
// The type values also index myTypeButtons, which the code walks from 1 to 6, so they must stay
// within that range without gaps.
constexpr TypeButtonDef kTypeButtons[] = {{sigGen::kSine, 4055, "SINE", "Sine", 7, 7},
                                          {sigGen::kSquare, 4053, "SQUARE", "Square", 48, 7},
                                          {sigGen::kTriangle, 4056, "TRIANGLE", "Triangle", 89, 7},
                                          {sigGen::kSawtooth, 4054, "SAWTOOTH", "Sawtooth", 7, 33},
                                          {sigGen::kPulse, 4058, "PULSE", "Pulse", 48, 33},
                                          {sigGen::kDataFile, 4057, "DATAFILE", "Data File", 89, 33}};

// One value box: the ids of its field, unit label and frame, then the texts. In the file name row,
// label and unit belong to the button that opens the file choice.
struct GroupDef
{
    int edit, label, box;
    const char* unit;
    const char* title;
    const char* tip;
};
// The row number is the group number that isShown, mySlots and the loops rely on. Rows 0 to 8 hold
// numbers that valueOf can find; row 9 is the file name and has to stay last, since the loops over
// numbers stop at 9.
constexpr GroupDef kGroupDefs[10] = {
    {4002, 4063, 4062, "Volts", "Peak Amplitude", "Peak Amplitude [Volts]"},
    {4003, 4067, 4066, "Volts", "DC Offset", "DC Offset [Volts]"},
    {4005, 4065, 4064, "Hz", "Frequency", "Frequency [Hz]"},
    {4089, 4091, 4090, "Degrees", "Phase", "Phase [Degrees]"},
    {4081, 4083, 4082, "Volts", "Common Mode Offset", "Common Mode Offset [Volts]"},
    {4009, 4061, 4060, "Percent", "Duty Cycle", "Duty Cycle [Percent]"},
    {4007, 4070, 4069, "sec", "Pulse Delay", "Pulse Delay [Seconds]"},
    {4080, 4085, 4086, "sec", "Pulse Width", "Pulse Width [Seconds]"},
    {4092, 4071, 4093, "sec", "Pulse Period", "Pulse Period [Seconds]"},
    {4011, 4006, 4059, "...", "Filename", "Choose Signal Data File"}};

// The slot boxes "Position 1" .. "Position 6" and their ids.
constexpr int kSlotIds[7] = {0, 4026, 4039, 4040, 4041, 4115, 4114};
// Entry 0 is a filler so that slots count from 1; SlotOf uses 0 for a hidden group.
constexpr int kSlotX[7] = {0, 14, 108, 14, 108, 14, 108};
constexpr int kSlotY[7] = {0, 113, 113, 150, 150, 185, 185};
// Slots in a row start 94 units apart (14 and 108), so a width of 88 leaves a gap of 6.
constexpr int kSlotW = 88, kSlotH = 33;

// Chooses the filter by the text after the last dot, ignoring case: "run.csv" gives 0, "tone.WAV"
// gives 1. A path without a dot, or with another ending, gives 2.
int filterOfPath(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The cast to unsigned char above is needed because toupper is undefined for negative values,
    // which accented characters can have as plain char.
    if (ext == "TXT" || ext == "CSV")
        return 0;
    if (ext == "WAV")
        return 1;
    return 2;
}

// Asks with the standard file dialog and returns an empty path on cancel. It records the chosen
// filter itself, whereas a hook's filter is recorded by ChooseDataFile.
std::string chooseWithDialog(QWidget* parent, const std::string& initial, int filter)
{
    QString selected = kFilters[filter];
    const QString all = QString("%1;;%2;;%3").arg(kFilters[0], kFilters[1], kFilters[2]);
    const QString path = QFileDialog::getOpenFileName(parent, "Select Signal Data File",
                                                      QString::fromStdString(initial), all, &selected);
    // The selected filter comes back as text, so it is matched against the table to recover its
    // index.
    for (int k = 0; k < 3; ++k)
        if (selected == kFilters[k])
            lastFilter = k;
    return path.toStdString();
}

} // namespace

int sigGen::DoModal(QWidget* parent)
{
    return SigGenDialog::Run(*this, parent);
}

// Hands back the hook that was in place, so a caller can restore it afterwards; an empty hook
// brings back the file dialog.
SigGenDialog::ChooseHook SigGenDialog::SetChooseHook(ChooseHook hook)
{
    ChooseHook previous = std::move(chooseHook);
    chooseHook = std::move(hook);
    return previous;
}

int SigGenDialog::LastFilterIndex()
{
    return lastFilter;
}

// The dialog holds a reference to the generator, which must outlive the loop. Each accepted field
// is in the generator at once, so there is nothing to copy back at the end.
int SigGenDialog::Run(sigGen& generator, QWidget* parent)
{
    SigGenDialog dialog(generator, parent);
    return dialog.RunModalLoop();
}

SigGenDialog::SigGenDialog(sigGen& generator, QWidget* parent) : ModalDialog(parent), myGen(generator)
{
    // No close item: the dialog ends only through "Done".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle("Signal Generator Control");
    // The size works out as 385 by 367 pixels.
    setFixedSize(du(0, 0, 257, 226).size());
    // The controls must exist before the type buttons are checked, the fields loaded and the
    // groups laid out, as those steps look them up without testing for null.
    build();
    // An invalid type would match no button and show no proper set of fields, so it is replaced by
    // a sine in the generator itself.
    if (!sigGen::IsValidType(myGen.GetType()))
        myGen.SetType(sigGen::kSine);
    for (int t = 1; t <= 6; ++t)
        myTypeButtons[size_t(t)]->SetChecked(t == myGen.GetType());
    // Groups that share a slot are never shown together: frequency and pulse delay both use 3,
    // phase and pulse width 4, duty cycle and pulse period 6. LayOut moves groups 0, 1 and 4 as
    // the type requires.
    static constexpr int kDefaultSlots[10] = {1, 2, 3, 4, 5, 6, 3, 4, 6, 1};
    for (int g = 0; g < 10; ++g)
        mySlots[size_t(g)] = kDefaultSlots[g];
    loadFields();
    LayOut();
    // The fields' focus losses and the mouse buttons held over the dialog.
    qApp->installEventFilter(this);
}

// Setting myClosing first makes focus losses during the teardown add no checks, and the
// application must not keep calling a filter that is going away.
SigGenDialog::~SigGenDialog()
{
    myClosing = true;
    qApp->removeEventFilter(this);
}

// Registers a control for lookup by id. The object name carries the same number, and eventFilter
// reads it back to learn which field lost the focus.
void SigGenDialog::setId(QWidget* w, int id)
{
    w->setObjectName(QString::number(id));
    myControls[id] = w;
}

void SigGenDialog::build()
{
    for (const TypeButtonDef& b : kTypeButtons) {
        auto* button = new CHoverButton(this);
        button->LoadBitmaps(b.caption);
        button->move(du(b.x, b.y, 0, 0).topLeft());
        button->setToolTip(b.tip);
        setId(button, b.id);
        myTypeButtons[size_t(b.type)] = button;
        const int type = b.type;
        // The field just left is checked while the old type still shows it; after a type change it
        // might be hidden and its check skipped.
        connect(button, &QAbstractButton::clicked, this, [this, type] {
            if (SettlePendingChecks()) {
                SelectType(type);
                return;
            }
            // The refused click leaves the type and the buttons' checks as they were.
            for (int t = 1; t <= 6; ++t)
                myTypeButtons[size_t(t)]->SetChecked(t == myGen.GetType());
        });
    }
    myPicture = new QLabel(this);
    myPicture->setGeometry(du(134, 7, 50, 40));
    myPicture->setAlignment(Qt::AlignCenter);
    setId(myPicture, kPicture);

    auto* output = new QGroupBox("Output", this);
    output->setGeometry(du(134, 52, 70, 44));
    setId(output, kOutputGroup);
    myDiffRadio = new QRadioButton("Differential", output);
    myDiffRadio->move(8, 18);
    setId(myDiffRadio, kDifferential);
    mySingleRadio = new QRadioButton("Single-ended", output);
    mySingleRadio->move(8, 40);
    setId(mySingleRadio, kSingleEnded);
    // Wide enough for its buttons at the font in use.
    output->resize(std::max(output->width(), mySingleRadio->x() + mySingleRadio->sizeHint().width() + 4),
                   output->height());
    connect(myDiffRadio, &QRadioButton::clicked, this, [this] { SetOutputMode(true); });
    connect(mySingleRadio, &QRadioButton::clicked, this, [this] { SetOutputMode(false); });

    myDoneButton = new QPushButton("Done", this);
    myDoneButton->setGeometry(du(210, 7, 40, 14));
    myDoneButton->setDefault(true);
    setId(myDoneButton, kDone);
    connect(myDoneButton, &QPushButton::clicked, this, [this] { OnDone(); });
    auto* help = new QPushButton("Help", this);
    help->setGeometry(du(210, 25, 40, 14));
    setId(help, kHelp);
    // The topic depends on the type and output mode, and a refused field keeps the help from
    // opening so that the user can correct it first.
    connect(help, &QPushButton::clicked, this, [this] {
        if (!SettlePendingChecks())
            return;
        if (!vemo::sheetHost().ShowHelpContext(HelpContext()))
            vemo::showMessage(
                vemo::MessageKind::Information,
                vemo::strFormat("The help file is not installed (help topic %u).", HelpContext()));
    });

    mySignalData = new QGroupBox("Signal Data", this);
    mySignalData->setGeometry(du(7, 100, 243, 90));
    setId(mySignalData, kSignalDataGroup);
    // The frame goes beneath its siblings so that it doesn't cover the value boxes placed over its
    // area.
    mySignalData->lower();

    for (int s = 1; s <= 6; ++s) {
        // The rectangles are kept because LayOut moves the value boxes to them; the slot frames
        // themselves stay hidden.
        mySlotRects[size_t(s)] = du(kSlotX[s], kSlotY[s], kSlotW, kSlotH);
        auto* slot = new QGroupBox(QString("Position %1").arg(s), this);
        slot->setGeometry(mySlotRects[size_t(s)]);
        slot->hide();
        slot->setEnabled(false);
        setId(slot, kSlotIds[s]);
    }

    for (int g = 0; g < 10; ++g) {
        const GroupDef& d = kGroupDefs[g];
        const bool file = g == 9;
        auto* box = new QGroupBox(d.title, this);
        // The file box spans two slots and the gap between them: 88 + 6 + 88 = 182 units, which is
        // 273 pixels.
        box->resize(du(0, 0, file ? kSlotW * 2 + 6 : kSlotW, kSlotH).size());
        box->move(-1000, -1000); // outside the visible area until laid out
        setId(box, d.box);
        auto* edit = new QLineEdit(box);
        edit->setGeometry(8, 20, 220, 22);
        setId(edit, d.edit);
        if (file) {
            edit->setReadOnly(true);
            auto* choose = new QPushButton(d.unit, box);
            choose->setGeometry(236, 20, 30, 22);
            choose->setToolTip(d.tip);
            setId(choose, d.label);
            // Pending checks come first, so a refused field stops the file choice before it
            // deletes the loaded samples.
            connect(choose, &QPushButton::clicked, this, [this] {
                if (SettlePendingChecks())
                    ChooseDataFile();
            });
        } else {
            edit->setToolTip(d.tip);
            // The unit at the box's right edge as wide as its text; the field takes the rest.
            auto* unit = new QLabel(d.unit, box);
            // In a box 132 pixels wide, a unit 40 wide starts at 86 and leaves the field 74
            // pixels; with a unit of 30 the field reaches its limit of 80.
            const int unitWidth = unit->fontMetrics().horizontalAdvance(d.unit) + 2;
            const int unitLeft = box->width() - 6 - unitWidth;
            unit->setGeometry(unitLeft, 22, unitWidth, 18);
            edit->resize(std::min(80, unitLeft - 4 - edit->x()), edit->height());
            setId(unit, d.label);
        }
        myGroups[size_t(g)] = Group{d.edit, d.label, d.box, box};
    }
    // The hidden buttons of the single-ended help ids.
    static constexpr const char* kHelpCaptions[6] = {"SINE",     "SQUARE", "TRIANGLE",
                                                     "SAWTOOTH", "PULSE",  "DATAFILE"};
    for (int k = 0; k < 6; ++k) {
        auto* hidden = new QPushButton(kHelpCaptions[k], this);
        hidden->setToolTip("These are used for single-ended help ID generation");
        hidden->hide();
        // The ids run from 4107 to 4112 in the order of the captions.
        setId(hidden, 4107 + k);
    }
}

QWidget* SigGenDialog::Control(int id) const
{
    auto it = myControls.find(id);
    return it == myControls.end() ? nullptr : it->second;
}

QLineEdit* SigGenDialog::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

CHoverButton* SigGenDialog::TypeButton(int type) const
{
    return sigGen::IsValidType(type) ? myTypeButtons[size_t(type)] : nullptr;
}

// Gives direct access to the generator's value behind a field, so writing through the pointer
// changes the generator immediately. Null means the id is no number field, which also holds for
// the file name.
double* SigGenDialog::valueOf(int editId) const
{
    switch (editId) {
    case 4002:
        return &myGen.amplitude;
    case 4003:
        return &myGen.dcOffset;
    case 4005:
        return &myGen.frequency;
    case 4089:
        return &myGen.phase;
    case 4081:
        return &myGen.commonModeOffset;
    case 4009:
        return &myGen.dutyCycle;
    case 4007:
        return &myGen.pulseDelay;
    case 4080:
        return &myGen.pulseWidth;
    case 4092:
        return &myGen.pulsePeriod;
    default:
        return nullptr;
    }
}

// Overwrites every field with the generator's value, so text not yet stored is lost. Callers that
// want to keep it must run StoreField first.
void SigGenDialog::loadFields()
{
    // Stops before group 9, whose field has no number and for which valueOf would return null.
    for (int g = 0; g < 9; ++g) {
        QLineEdit* e = Edit(myGroups[size_t(g)].edit);
        double* v = valueOf(myGroups[size_t(g)].edit);
        DDX_TextWithUnitPrefix(false, e, *v, 5, 1);
    }
    Edit(kFileName)->setText(vemo::fromCp1252(myGen.GetDataFileTitle()));
    myDiffRadio->setChecked(myGen.GetOutputRadioIndex() == 0);
    mySingleRadio->setChecked(myGen.GetOutputRadioIndex() == 1);
}

// Puts the old value back in both the generator and the field. The generator needs it too, since
// StoreField may already have written the new pulse value there for the timing check. The whole
// text is selected so that typing replaces it.
void SigGenDialog::restoreField(int editId, double previous)
{
    double* v = valueOf(editId);
    *v = previous;
    QLineEdit* e = Edit(editId);
    DDX_TextWithUnitPrefix(false, e, *v, 5, 1);
    e->setFocus();
    e->selectAll();
    myGen.pulseMessageShowing = false;
}

// Checks one field and stores its value, returning false if it was refused. A text that can't be
// read is put back without a message from here, while a value out of bounds is reported first.
// Amplitude, offsets and phase have no check beyond being readable.
bool SigGenDialog::StoreField(int editId)
{
    // This is the field's check: one queued by its focus loss has nothing left to do.
    myPendingChecks.erase(std::remove(myPendingChecks.begin(), myPendingChecks.end(), editId),
                          myPendingChecks.end());
    double* v = valueOf(editId);
    QLineEdit* e = Edit(editId);
    if (!v || !e)
        return false;
    const double previous = *v;
    // The text is read into a copy, so the generator keeps its value until the checks that need
    // only the number have passed.
    double value = previous;
    if (!DDX_TextWithUnitPrefix(true, e, value, 5, 1)) {
        restoreField(editId, previous);
        return false;
    }
    std::string message;
    switch (editId) {
    case 4005:
        message = sigGen::CheckFrequency(value);
        break;
    case 4009:
        message = sigGen::CheckDutyCycle(value);
        break;
    case 4007:
    case 4080:
    case 4092:
        message = sigGen::CheckNonNegative(value);
        if (message.empty()) {
            *v = value;
            // The timing check belongs to the generator and is told only which field changed, so
            // the new value must be in place before the call; on refusal restoreField takes it out
            // again.
            message = myGen.CheckPulseTiming(editId == 4007   ? sigGen::kPulseDelay
                                             : editId == 4080 ? sigGen::kPulseWidth
                                                              : sigGen::kPulsePeriod);
        }
        break;
    default:
        break;
    }
    if (!message.empty()) {
        // The flag is up for as long as the message is open; restoreField lowers it again.
        myGen.pulseMessageShowing = true;
        vemo::showMessage(vemo::MessageKind::Warning, message);
        restoreField(editId, previous);
        return false;
    }
    *v = value;
    myGen.pulseMessageShowing = false;
    return true;
}

// Decides which groups apply to the current type and output mode. A differential square shows
// groups 0 to 5 in slots 1 to 6; a single-ended pulse shows 0, 1, 6, 7 and 8 and leaves slot 5
// empty.
bool SigGenDialog::isShown(int group) const
{
    const int type = myGen.GetType();
    const bool dataFile = type == sigGen::kDataFile;
    // Data files that are not wave data have no amplitude field, and that also changes the slots
    // in LayOut.
    const bool textData = dataFile && !myGen.IsWaveData();
    switch (group) {
    case 0:
        return !textData;
    case 1:
        return true;
    case 2:
    case 3:
        return !dataFile && type != sigGen::kPulse;
    case 4:
        return myGen.IsDifferential();
    case 5:
        return type == sigGen::kSquare;
    case 6:
    case 7:
    case 8:
        return type == sigGen::kPulse;
    case 9:
        return dataFile;
    default:
        return false;
    }
}

int SigGenDialog::SlotOf(int group) const
{
    return group >= 0 && group < 10 && isShown(group) ? mySlots[size_t(group)] : 0;
}

// Brings all that depends on the type, output mode or data file into line with the generator. It
// has to run after each change to one of them, and it reads no field text.
void SigGenDialog::LayOut()
{
    const int type = myGen.GetType();
    const bool dataFile = type == sigGen::kDataFile;
    const bool differential = myGen.IsDifferential();
    QPixmap picture = QPixmap::fromImage(vemo::generatorPicture(myGen.GetBitmapId()));
    // The picture is shown at twice its size; a missing one clears the label instead of being
    // scaled.
    myPicture->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(picture.size() * 2));

    // Done is available only with a type set and no data file missing; the data file type also
    // needs a file title.
    bool done = type != 0 && !myGen.dataFileMissing;
    if (dataFile && myGen.GetDataFileTitle().empty())
        done = false;
    myDoneButton->setEnabled(done);

    // The wide file box covers slots 1 and 2, so the other groups move down. Wave data puts
    // amplitude, offset and common mode in 3, 4 and 5; text data has no amplitude, so common mode
    // takes 3 beside the offset in 4.
    if (dataFile) {
        if (myGen.IsWaveData()) {
            mySlots[0] = 3;
            mySlots[1] = 4;
            mySlots[4] = 5;
        } else {
            mySlots[1] = 4;
            mySlots[4] = 3;
        }
    } else {
        mySlots[0] = 1;
        mySlots[1] = 2;
        mySlots[4] = 5;
    }
    for (int g = 0; g < 10; ++g) {
        Group& grp = myGroups[size_t(g)];
        if (isShown(g)) {
            grp.widget->move(mySlotRects[size_t(mySlots[size_t(g)])].topLeft());
            grp.widget->setEnabled(true);
            grp.widget->show();
        } else {
            grp.widget->hide();
            // Hidden boxes are disabled as well, along with the fields inside them.
            grp.widget->setEnabled(false);
        }
    }
    const bool textData = dataFile && !myGen.IsWaveData();
    // Slots 5 and 6 share a row, so 5 stands for both. The frame's bottom then lies at 362 pixels,
    // or at 305 when only the rows down to slot 3 are in use.
    const int lastSlot =
        (differential && !textData) || type == sigGen::kSquare || type == sigGen::kPulse ? 5 : 3;
    QRect box = mySignalData->geometry();
    box.setBottom(mySlotRects[size_t(lastSlot)].bottom() + 10);
    mySignalData->setGeometry(box);

    auto* dcBox = static_cast<QGroupBox*>(Control(4066));
    dcBox->setTitle(differential ? "Differential Offset" : "DC Offset");
    Edit(4003)->setToolTip(differential ? "Differential Offset [Volts]" : "DC Offset [Volts]");
    myDiffRadio->setEnabled(myGen.differentialAllowed);
}

// Sets the type, clears the missing file mark and lays out before any file choice, so the file box
// is already showing when the dialog opens. Samples already loaded are kept without asking again.
void SigGenDialog::SelectType(int type)
{
    for (int t = 1; t <= 6; ++t)
        myTypeButtons[size_t(t)]->SetChecked(false);
    if (CHoverButton* b = TypeButton(type))
        b->SetChecked(true);
    myGen.SetType(type);
    myGen.dataFileMissing = false;
    LayOut();
    if (type == sigGen::kDataFile && !myGen.HasSamples())
        ChooseDataFile();
}

// Stores the shown fields before switching, because loadFields then rewrites them all from the
// generator. Storing stops at the first refusal, but the mode still changes.
void SigGenDialog::SetOutputMode(bool differential)
{
    QLineEdit* refused = nullptr;
    for (int g = 0; g < 9 && !refused; ++g)
        if (isShown(g) && !StoreField(myGroups[size_t(g)].edit))
            refused = Edit(myGroups[size_t(g)].edit);
    myGen.SetDifferential(differential);
    // Also sets the radio buttons from the generator, so they show the mode it is really in.
    loadFields();
    LayOut();
    // The refused field keeps the focus with its whole text selected, as its check left it.
    if (refused) {
        refused->setFocus();
        refused->selectAll();
    }
}

// Drops the current samples, then asks until a file loads or the user cancels. Cancelling clears
// the path, and LayOut keeps Done disabled while the title is empty.
void SigGenDialog::ChooseDataFile()
{
    myGen.DeleteSamples();
    int filter = lastFilter;
    std::string initial;
    if (!myGen.GetDataFileName().empty()) {
        // A file already named decides the filter by its ending; otherwise the last one chosen is
        // used again.
        filter = filterOfPath(myGen.GetDataFileName());
        initial = myGen.GetDataFileName();
    }
    // The dialog may be destroyed while the choice is open, so no member is touched afterwards
    // until this pointer has been tested.
    QPointer<SigGenDialog> self(this);
    for (;;) {
        const std::string path =
            chooseHook ? chooseHook(initial, filter) : chooseWithDialog(this, initial, filter);
        if (!self)
            return;
        if (path.empty()) {
            myGen.ClearDataFilePath();
            break;
        }
        myGen.SetDataFilePath(path);
        if (chooseHook)
            lastFilter = filterOfPath(path);
        if (myGen.LoadDataFile(path))
            break;
        // Whatever a failed load left behind is removed, and the next round starts at the path
        // that failed.
        myGen.DeleteSamples();
        initial = path;
    }
    if (!myGen.GetDataFileTitle().empty()) {
        myGen.dataFileMissing = false;
        myGen.RestartPlayback();
    } else {
        myGen.DeleteSamples();
    }
    Edit(kFileName)->setText(vemo::fromCp1252(myGen.GetDataFileTitle()));
    LayOut();
}

// Gives each type one topic per output mode, with a default for types outside the six.
unsigned SigGenDialog::HelpContext() const
{
    const bool d = myGen.IsDifferential();
    switch (myGen.GetType()) {
    case sigGen::kDataFile:
        return d ? 0x8FA10FD9u : 0x8FA10FEDu;
    case sigGen::kPulse:
        return d ? 0x8FA10FDAu : 0x8FA10FECu;
    case sigGen::kSawtooth:
        return d ? 0x8FA10FD6u : 0x8FA10FEBu;
    case sigGen::kSine:
        return d ? 0x8FA10FD7u : 0x8FA10FE8u;
    case sigGen::kSquare:
        return d ? 0x8FA10FD5u : 0x8FA10FE9u;
    case sigGen::kTriangle:
        return d ? 0x8FA10FD8u : 0x8FA10FEAu;
    default:
        return kDefaultHelpContext;
    }
}

// Leaves the dialog only if every shown number field can be stored. The first refusal ends the
// attempt, with that field focused and its text selected.
bool SigGenDialog::OnDone()
{
    // Hidden fields keep their values; only the shown ones are the user's to correct.
    for (int g = 0; g < 9; ++g)
        if (isShown(g) && !StoreField(myGroups[size_t(g)].edit))
            return false;
    // Storing the fields doesn't make a missing data file good, so the state set by LayOut still
    // counts for calls that don't come from a click.
    if (!myDoneButton->isEnabled())
        return false;
    // Must be set before accept, so that closeEvent lets the dialog go and the focus loss on
    // closing queues no check.
    myClosing = true;
    accept();
    return true;
}

void SigGenDialog::closeEvent(QCloseEvent* event)
{
    // Only "Done" closes the dialog.
    if (!myClosing)
        event->ignore();
}

// Watches the whole application's events to decide when a left field is checked, and passes them
// all on. For example, clicking Square after typing a frequency queues 4005 on the focus loss; the
// release posts the check, but the click settles it first and the posted call finds an empty list.
bool SigGenDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inside = widget && (widget == this || isAncestorOf(widget));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (inside)
            myMouseHeld = true;
        break;
    case QEvent::MouseButtonRelease:
        // Seen before the widget takes it: the checks run once the click has done its work.
        if (myMouseHeld) {
            // The release counts wherever it happens, since a button pressed over the dialog may
            // be let go outside it.
            myMouseHeld = false;
            queuePendingChecks();
        }
        break;
    case QEvent::FocusOut: {
        // Only a move to another control checks the field: another window taking the focus (the box
        // of a check already under way, a menu) leaves it where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!inside || !edit || myClosing || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::PopupFocusReason)
            break;
        const int id = edit->objectName().toInt();
        // Leaves out the file name and any other edit without a number behind it.
        if (!valueOf(id))
            break;
        // An id is queued once, however often its field is left before the check runs.
        if (std::find(myPendingChecks.begin(), myPendingChecks.end(), id) == myPendingChecks.end())
            myPendingChecks.push_back(id);
        // Validated once the focus has settled, as the posted message did. A press that took the focus
        // (it moves before the press itself is seen) holds the check until its release: the click does
        // its own work first, and Done and the output buttons check the fields themselves.
        if (reason == Qt::MouseFocusReason)
            myMouseHeld = true;
        // Without a held button, as when leaving with Tab, no release will follow, so the check is
        // posted here.
        if (!myMouseHeld)
            queuePendingChecks();
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Posts the check to the event loop, so it runs after the current event has been handled. Posting
// more than once does no harm, as a later call finds the list already empty.
void SigGenDialog::queuePendingChecks()
{
    QPointer<SigGenDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // A button held since this was queued has its release queue the checks again.
            if (self && !self->myMouseHeld)
                self->SettlePendingChecks();
        },
        Qt::QueuedConnection);
}

// Checks the waiting fields in the order they were left and returns false at the first refusal.
// With nothing waiting it returns true, so callers can go ahead.
bool SigGenDialog::SettlePendingChecks()
{
    while (!myPendingChecks.empty()) {
        const int id = myPendingChecks.front();
        // The id leaves the list before its check, so a message shown meanwhile can't lead to the
        // same entry being checked twice.
        myPendingChecks.erase(myPendingChecks.begin());
        // Fields hidden by a type or mode change are skipped, since the user could not correct
        // them.
        if (myClosing || !isVisible() || !Edit(id) || !Edit(id)->isVisibleTo(this))
            continue;
        if (!StoreField(id)) {
            // The field has the focus again; the others are checked when they are left or at "Done".
            myPendingChecks.clear();
            return false;
        }
    }
    return true;
}
