/*
 * Runs the modal dialog in which one CAM's name, clocks, radio options and values are edited.
 * Refill moves the CAM's dialog items into members and UpdateData(false) moves those to the
 * controls; UpdateData(true) and CommitControls take the opposite way. OnParameterChanged joins
 * the two: it commits the controls, runs the dialog equations and refills, and it is started by
 * focus loss, option clicks, clock arrows, mouse presses and deactivation. Since edits reach the
 * CAM while the dialog is still open, CAMg::DoModal takes a snapshot first and restores it on
 * Cancel. The myBusy counter keeps a commit from starting inside another one.
 */
#include "cam/ui/CamDialog.h"

#include "foundation/DialogLayout.h"
#include "foundation/HelpWindow.h"

#include "cam/CAMg.h"
#include "cam/CamCommands.h"
#include "cam/CamReports.h"
#include "cam/LineDrawing.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "cam/ui/LookupTableDialog.h"
#include "chip/UniqueNames.h"
#include "chip/chip.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/GrafUtil.h"
#include "foundation/ModalDialog.h"
#include "foundation/RtfHeader.h"
#include "foundation/SheetHost.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The three key tables run in parallel: index k is the same clock, 0 to 3, in each of them and in
// the dialog's clock arrays.
const char* const kAssignmentKeys[4] = {"clocka_chipClock_assignment", "clockb_chipClock_assignment",
                                        "clockc_chipClock_assignment", "clockd_chipClock_assignment"};
const char* const kDivisorKeys[4] = {"clocka_systemClock_divisor", "clockb_systemClock_divisor",
                                     "clockc_systemClock_divisor", "clockd_systemClock_divisor"};
// These variables hold Hz, while the dialog's own members and fields are in kHz.
const char* const kFrequencyKeys[4] = {"CAMa_ClockA", "CAMa_ClockB", "CAMa_ClockC", "CAMa_ClockD"};
const char* const kOutOfRange = "Out of range CAM parameters have been restricted to the stated limits";
const char* const kCorrectErrors = "Please Correct Errors Shown in Red Background";
const char* const kOutOfRangeQuestion =
    "Out of range values have been detected.  \"Realized\" values may be substantially different from "
    "your requested values.  Do you wish to save them?";

// A static inside the function is built at the first call, so the hook can be set from other
// static initialisers without depending on their order.
CAM_Dialog::DocumentOpener& openerHook()
{
    static CAM_Dialog::DocumentOpener o = [](const std::string& path) {
        return vemo::ShowHelpFile(path);
    };
    return o;
}

// Starts empty, and OnHelp then asks the sheet host instead.
CAM_Dialog::HelpHandler& helpHook()
{
    static CAM_Dialog::HelpHandler h;
    return h;
}

QString qs(const std::string& s)
{
    return vemo::fromCp1252(s);
}

std::string ss(const QString& s)
{
    return vemo::toCp1252(s);
}

// A rectangle of the template, in dialog units (placed in pixels by the dialog's layout).
QRect dlu(int x, int y, int w, int h)
{
    return QRect(x, y, w, h);
}

// The double exchange: the whole text (blanks around it allowed) must be one number.
bool parseDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtod skips leading blanks and stops at the first character it cannot use. With "12 mm" it
    // stops at the blank, the loop below steps on to the "m" and the text is refused; "1e999"
    // overflows to infinity and is refused as not finite.
    const double v = std::strtod(begin, &end);
    // "nan" and "inf" read as numbers but are none.
    if (end == begin || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    // Written on success alone: repaintValueEdits relies on its prefilled value surviving a text
    // that is no number.
    value = v;
    return true;
}

// Fifteen significant digits show 0.1 as "0.1"; seventeen would show 0.10000000000000001. A value
// that needs more digits is rounded once it has passed through its edit.
std::string formatDouble(double v)
{
    return vemo::strFormat("%.15g", v);
}

// Null when the CAM has no owner chip or when the owner is not of class chip, so callers must test
// the result.
chip* ownerChipOf(CAMg& cam)
{
    return dynamic_cast<chip*>(cam.GetOwnerChip());
}

// The chip-clock number control and the two arrows of one clock.
class ClockSpin : public QWidget
{
public:
    ClockSpin(QWidget* parent, std::function<void(int)> onDelta) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        layout->addWidget(up);
        layout->addWidget(down);
        // The up-down control's default range runs downwards: the up arrow reports -1.
        QObject::connect(up, &QToolButton::clicked, this, [onDelta] { onDelta(-1); });
        QObject::connect(down, &QToolButton::clicked, this, [onDelta] { onDelta(1); });
    }
};

// Hands its paint event to a callback, so that the dialog can draw the symbol while a painter may
// be opened on this widget.
class SymbolFrame : public QWidget
{
public:
    SymbolFrame(QWidget* parent, std::function<void(QWidget*)> paint) : QWidget(parent), myPaint(paint) {}

protected:
    void paintEvent(QPaintEvent*) override { myPaint(this); }

private:
    std::function<void(QWidget*)> myPaint;
};

// The resource question of OK.
std::string resourceQuestion(const std::string& chipName, const std::string& camName)
{
    const std::string c = "\\b \"" + vemo::rtfName(chipName) + "\"\\b0 ";
    const std::string m = "\\b \"" + vemo::rtfName(camName) + "\"\\b0 ";
    return std::string(vemo::kStandardRtfHeader) + "Not enough resources available in chip " + c +
           " to accomodate this configuration of CAM " + m +
           ". If you want to keep these settings you must place CAM " + m + " outside of chip " + c +
           ".\\par\n\\par\n\\pard\\nowidctlpar\\qc \\fs20 Do you want to keep these settings?\n\\par }";
}

} // namespace

// ---- construction ----

CAM_Dialog::CAM_Dialog(CAMg* cam, QWidget* parent) : ModalDialog(parent), myCam(cam)
{
    setWindowTitle("Set CAM Parameters");
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    buildControls();
    // A null CAM is tolerated here and in the destructor; from OnInitDialog on the pointer is used
    // without a test.
    if (myCam)
        myCam->SetDialog(this);
}

CAM_Dialog::~CAM_Dialog()
{
    // Another dialog may have registered with the CAM in the meantime, and its entry must stay.
    if (myCam && myCam->GetDialog() == this)
        myCam->SetDialog(nullptr);
}

// Creates the controls once, for the largest number of rows the dialog can show. Refill later
// fills, shows and hides them, so no control is created or deleted while the dialog runs.
void CAM_Dialog::buildControls()
{
    myLayout.SetDialogSize(QSize(525, 353));
    // Places a control and, unless its id is -1, records it by id together with its wanted
    // visibility. The separate record is needed because Qt reports a child as not visible as long
    // as the dialog itself is hidden.
    auto add = [this](int id, QWidget* w, const QRect& r, bool shown) {
        myLayout.Add(w, r);
        if (id != -1)
            myControls[id] = w;
        w->setVisible(shown);
        if (id != -1)
            myShown[id] = shown;
        return w;
    };
    auto label = [&](int id, const char* text, const QRect& r, bool shown) {
        return static_cast<QLabel*>(add(id, new QLabel(text, this), r, shown));
    };
    auto button = [&](int id, const char* text, const QRect& r, bool shown) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default, so Enter could press whichever has the focus
        // or comes next; with this off, Enter stays with OK.
        b->setAutoDefault(false);
        add(id, b, r, shown);
        return b;
    };
    auto group = [&](int id, const char* text, const QRect& r) {
        auto* g = new QGroupBox(text, this);
        add(id, g, r, true);
        // The controls inside a box are its siblings, not its children, so the box goes to the
        // bottom of the stacking order where it cannot cover them or take their clicks.
        g->lower();
    };

    group(3074, "Instance name and clock frequency", dlu(22, 28, 148, 86));
    group(3075, "Notes", dlu(176, 28, 194, 87));
    group(-1, "Symbol", dlu(376, 28, 83, 86));
    group(3415, "CAM Options", dlu(21, 119, 440, 100));
    group(3416, "CAM Parameters", dlu(21, 231, 440, 92));

    QPushButton* ok = button(IDOK, "OK", dlu(465, 46, 55, 19), true);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(button(IDCANCEL, "Cancel", dlu(465, 74, 55, 19), true), &QPushButton::clicked, this,
            [this] { OnCancel(); });
    connect(button(IDC_HELP, "Help", dlu(465, 102, 55, 19), true), &QPushButton::clicked, this,
            [this] { OnHelp(); });
    connect(button(IDC_DOCUMENTATION, "Documentation", dlu(465, 130, 55, 19), true), &QPushButton::clicked,
            this, [this] { OnDocumentation(); });
    connect(button(IDC_CCODE, "C Code...", dlu(465, 158, 55, 19), true), &QPushButton::clicked, this,
            [this] { OnCCode(); });
    connect(button(IDC_LOOKUP_TABLE, "Lookup Table", dlu(465, 186, 55, 19), true), &QPushButton::clicked,
            this, [this] { OnLookupTable(); });
    button(IDC_DEBUG, "DEBUG", dlu(475, 305, 30, 13), false);

    myErrorLine = label(IDC_ERROR, "Error STRING", dlu(21, 324, 439, 12), true);
    QPalette red = myErrorLine->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    myErrorLine->setPalette(red);
    // Lets eventFilter see the line's paint events.
    myErrorLine->installEventFilter(this);
    label(IDC_HEADER, "", dlu(15, 5, 270, 20), true);
    label(IDC_APPROVAL, "", dlu(300, 5, 210, 20), false);

    label(3073, "Instance Name:", dlu(35, 41, 51, 8), true);
    myNameEdit =
        static_cast<QLineEdit*>(add(IDC_INSTANCE_NAME, new QLineEdit(this), dlu(95, 38, 68, 12), true));
    myNameEdit->installEventFilter(this);
    static const char* const clockTexts[4] = {"CLOCKA (kHz)", "CLOCKB (kHz)", "CLOCKC (kHz)", "CLOCKD (kHz)"};
    static const char* const numberTexts[4] = {"1", "2", "3", "4"};
    for (int k = 0; k < 4; ++k) {
        const int y = 52 + 15 * k;
        label(kClockLabelIds[k], clockTexts[k], dlu(35, y, 54, 13), true);
        auto* f = new QLineEdit(this);
        // Display only: the frequency follows from the chip clock chosen with the arrows.
        f->setEnabled(false);
        add(kClockFrequencyIds[k], f, dlu(95, y - 2, 42, 13), true);
        label(kClockNumberIds[k], numberTexts[k], dlu(140, y, 8, 8), true);
        add(kClockSpinIds[k], new ClockSpin(this, [this, k](int delta) { OnClockSpin(k, delta); }),
            dlu(151, y, 11, 13), true);
    }

    myNotes = static_cast<QTextEdit*>(add(IDC_NOTES, new QTextEdit(this), dlu(180, 37, 186, 74), true));
    myNotes->setReadOnly(true);
    add(IDC_SYMBOL, new SymbolFrame(this, [this](QWidget* w) { paintSymbol(w); }), dlu(390, 42, 60, 60),
        true);
    myControls[IDC_SYMBOL]->setEnabled(false);

    static const int radioX[4] = {109, 195, 285, 371};
    static const int radioY[6] = {130, 144, 159, 173, 186, 200};
    for (int r = 0; r < kRadioRows; ++r) {
        label(IDC_RADIO_LABEL_FIRST + r, "Static", dlu(31, 133 + 14 * r, 68, 8), false);
        myRadioGroups[size_t(r)] = new QButtonGroup(this);
        for (int c = 0; c < kRadioButtons; ++c) {
            auto* b = new QRadioButton(this);
            // Ids run row by row in steps of four: row 2, option 1 is IDC_RADIO_FIRST + 9.
            // RadioButton and Refill compute them the same way.
            add(IDC_RADIO_FIRST + 4 * r + c, b, dlu(radioX[c], radioY[r], 83, c == 0 ? 15 : 14), false);
            // The id within the group is the option's index, so checkedId gives directly what
            // m_radio stores.
            myRadioGroups[size_t(r)]->addButton(b, c);
            // The clicked signal comes from the user, not from setChecked, so filling the buttons
            // in UpdateData does not start a parameter change.
            connect(b, &QRadioButton::clicked, this, [this] { OnParameterChanged(); });
        }
    }
    QPushButton* runtime = button(IDC_RUNTIME_ERRORS,
                                  "Dialog equation Run Time Errors Detected.  Click Here to Enter Debug Mode",
                                  dlu(99, 221, 247, 14), false);
    runtime->setEnabled(false);

    label(3417, "Parameter:", dlu(31, 246, 60, 8), true);
    label(3418, "Value:", dlu(158, 246, 40, 8), true);
    label(3419, "Limits:", dlu(221, 246, 40, 8), true);
    label(3028, "Realized", dlu(371, 246, 40, 8), true);
    for (int v = 0; v < kValueRows; ++v) {
        label(IDC_DESCRIPTION_FIRST + v, "", dlu(31, 260 + 15 * v, 84, 8), false);
        auto* e = new QLineEdit(this);
        add(IDC_VALUE_FIRST + v, e, dlu(158, 258 + 15 * v, 47, 12), false);
        // The edit has no change signal connected; its text is committed when eventFilter sees it
        // lose the focus.
        e->installEventFilter(this);
        myValueEdits[size_t(v)] = e;
        label(IDC_LIMITS_FIRST + v, "", dlu(221, 260 + 15 * v, 124, 8), false);
        label(IDC_REALIZED_FIRST + v, "", dlu(371, 260 + 15 * v, 83, 8), false);
    }

    myTimer = new QTimer(this);
    // Fires once per start. Refill and OnTimer start it again, so a refill pushes the next tick
    // back to two seconds from then.
    myTimer->setSingleShot(true);
    connect(myTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    myLayout.Apply(this);
}

QWidget* CAM_Dialog::Control(int id) const
{
    auto it = myControls.find(id);
    return it == myControls.end() ? nullptr : it->second;
}

QAbstractButton* CAM_Dialog::RadioButton(int row, int option) const
{
    // The option must be 0 to 3, since a larger one lands in the next row: row 0, option 4 is row
    // 1, option 0. An id without a control gives null.
    return qobject_cast<QAbstractButton*>(Control(IDC_RADIO_FIRST + 4 * row + option));
}

void CAM_Dialog::setShown(int id, bool shown)
{
    if (QWidget* w = Control(id)) {
        w->setVisible(shown);
        myShown[id] = shown;
    }
}

bool CAM_Dialog::IsControlShown(int id) const
{
    // Answers from the recorded wish, so it is also right before the dialog appears on the screen.
    // Ids never recorded count as hidden.
    auto it = myShown.find(id);
    return it != myShown.end() && it->second;
}

// ---- running ----

CAM_Dialog::DocumentOpener CAM_Dialog::SetDocumentOpener(DocumentOpener opener)
{
    // The previous opener is returned so that the caller can put it back. With an empty opener,
    // OpenDocumentation ends in its "not available" message.
    DocumentOpener previous = std::move(openerHook());
    openerHook() = std::move(opener);
    return previous;
}

CAM_Dialog::HelpHandler CAM_Dialog::SetHelpHandler(HelpHandler handler)
{
    HelpHandler previous = std::move(helpHook());
    helpHook() = std::move(handler);
    return previous;
}

int CAM_Dialog::DoModal()
{
    vemo::SheetHost& host = vemo::sheetHost();
    host.SetCamDialogOpen(true);
    // The sheet takes input again however the dialog ends, an exception included.
    struct OpenFlag
    {
        vemo::SheetHost& host;
        ~OpenFlag() { host.SetCamDialogOpen(false); }
    } openFlag{host};
    return RunModalLoop([this] { OnInitDialog(); });
}

void CAM_Dialog::done(int result)
{
    // The ends of the dialog in this code pass through here, so the repeating repaint stops with
    // it.
    if (myTimer)
        myTimer->stop();
    ModalDialog::done(result);
}

void CAM_Dialog::reject()
{
    // Qt calls reject for Escape and for the window's close button; both thus end like the Cancel
    // button.
    OnCancel();
}

void CAM_Dialog::accept()
{
    // Sends Qt's own accept through the checks of OnOK instead of closing at once.
    OnOK();
}

void CAM_Dialog::OnInitDialog()
{
    // Clocks and name are settled before the equations run, so that these work with the chip's
    // present frequencies; Refill then picks up what they produced.
    InitClockAssignments();
    EnsureUniqueInstanceName();
    myCam->runDialogEquations();
    Refill();
    UpdateData(false);
    update();
    if (!myCam->TakeCommitDialogAtOnce())
        OnOK();
}

void CAM_Dialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdateData(false);
    myLayout.Apply(this);
}

// ---- data exchange ----

bool CAM_Dialog::UpdateData(bool save)
{
    // With save set, the controls are read in order and the first text that is no number ends the
    // reading. Members read before it keep their new contents: a bad text in row 2 leaves the
    // name, the options and values 0 and 1 already updated. Callers must therefore stop on false.
    if (save) {
        m_instanceName = ss(myNameEdit->text());
        for (int r = 0; r < kRadioRows; ++r) {
            // checkedId gives -1 when no button of the row is checked.
            const int checked = myRadioGroups[size_t(r)]->checkedId();
            if (checked >= 0)
                m_radio[size_t(r)] = checked;
            else if (m_radio[size_t(r)] < kRadioButtons)
                m_radio[size_t(r)] = -1;
            // An option past the fourth has no button: it stays selected.
        }
        for (int v = 0; v < kValueRows; ++v) {
            double value;
            if (!parseDouble(ss(myValueEdits[size_t(v)]->text()), value)) {
                VMMsgBox::Show("Please enter a number.", this, nullptr, MB_OK | MB_ICONEXCLAMATION, false,
                               "");
                myValueEdits[size_t(v)]->setFocus();
                return false;
            }
            m_value[size_t(v)] = value;
        }
        return true;
    }
    static_cast<QLabel*>(Control(IDC_HEADER))->setText(qs(m_header));
    static_cast<QLabel*>(Control(IDC_APPROVAL))->setText(qs(m_approvalText));
    myNameEdit->setText(qs(m_instanceName));
    // The name and the value texts are remembered as pushed; editsDifferFromCommitted compares
    // against them to find typing that has not been committed.
    myCommittedName = m_instanceName;
    myErrorLine->setText(qs(m_errorText));
    for (int r = 0; r < kRadioRows; ++r) {
        QButtonGroup* g = myRadioGroups[size_t(r)];
        // An exclusive group refuses to uncheck its checked button, so a row with m_radio -1 could
        // not be shown empty without lifting the rule for a moment.
        g->setExclusive(false);
        for (int c = 0; c < kRadioButtons; ++c)
            g->button(c)->setChecked(c == m_radio[size_t(r)]);
        g->setExclusive(true);
    }
    for (int v = 0; v < kValueRows; ++v) {
        static_cast<QLabel*>(Control(IDC_DESCRIPTION_FIRST + v))->setText(qs(m_description[size_t(v)]));
        static_cast<QLabel*>(Control(IDC_LIMITS_FIRST + v))->setText(qs(m_limits[size_t(v)]));
        static_cast<QLabel*>(Control(IDC_REALIZED_FIRST + v))->setText(qs(m_realized[size_t(v)]));
        myCommittedValues[size_t(v)] = formatDouble(m_value[size_t(v)]);
        myValueEdits[size_t(v)]->setText(qs(myCommittedValues[size_t(v)]));
    }
    for (int k = 0; k < 4; ++k) {
        // A frequency longer than its field shows its leading digits; the whole of it is the tip.
        auto* frequency = static_cast<QLineEdit*>(Control(kClockFrequencyIds[k]));
        frequency->setText(qs(formatDouble(m_clockFrequency[size_t(k)])));
        frequency->setCursorPosition(0);
        frequency->setToolTip(frequency->text());
        static_cast<QLabel*>(Control(kClockNumberIds[k]))
            ->setText(QString::number(m_clockAssignment[size_t(k)]));
    }
    // The colours depend on the edit texts, so they are set after the new texts are in.
    repaintValueEdits();
    myLayout.Apply(this);
    return true;
}

bool CAM_Dialog::IsValueOutOfRange(int row) const
{
    // Both limits belong to the range: with limits 0 and 10, the value 10 passes and 10.1 does
    // not. This tests the member, not the text in the edit.
    const double v = m_value[size_t(row)];
    return v < m_lowerLimit[size_t(row)] || v > m_upperLimit[size_t(row)];
}

bool CAM_Dialog::anyValueOutOfRange() const
{
    for (int v = 0; v < kValueRows; ++v)
        if (IsValueOutOfRange(v))
            return true;
    return false;
}

bool CAM_Dialog::editsDifferFromCommitted() const
{
    // Compares texts, not numbers: "5.0" typed over "5" counts as a change and costs just one more
    // commit. Option buttons need no test because a click commits them at once.
    if (ss(myNameEdit->text()) != myCommittedName)
        return true;
    for (int v = 0; v < kValueRows; ++v)
        if (ss(myValueEdits[size_t(v)]->text()) != myCommittedValues[size_t(v)])
            return true;
    return false;
}

// The background follows the value the edit holds now (the member while the text is no number).
void CAM_Dialog::repaintValueEdits()
{
    for (int v = 0; v < kValueRows; ++v) {
        QLineEdit* e = myValueEdits[size_t(v)];
        double value = m_value[size_t(v)];
        // On a text that is no number this leaves the member's value in place, and the colour
        // follows that.
        parseDouble(ss(e->text()), value);
        const bool out = value < m_lowerLimit[size_t(v)] || value > m_upperLimit[size_t(v)];
        QPalette p = e->palette();
        // White is set explicitly too, otherwise an edit would stay red after its value came back
        // into range.
        p.setColor(QPalette::Base, out ? QColor(255, 0, 0) : QColor(255, 255, 255));
        e->setPalette(p);
        e->setProperty("outOfRange", out);
        e->update();
    }
}

bool CAM_Dialog::IsEditMarkedOutOfRange(int row) const
{
    return myValueEdits[size_t(row)]->property("outOfRange").toBool();
}

void CAM_Dialog::showErrorLine()
{
    setShown(IDC_ERROR, true);
}

// ---- clocks ----

void CAM_Dialog::InitClockAssignments()
{
    chip* c = ownerChipOf(*myCam);
    const double system = c ? c->GetSystemClockFrequency() : 0.0;
    std::array<double, 4> kHz{};
    for (int k = 0; k < 4; ++k) {
        int a = k;
        // A design may hold an assignment no chip clock has: the clock's own default stands in.
        if (!myCam->GetIntVariable(kAssignmentKeys[k], a) || a < 0 || a > 3) {
            // The lookup may have put the invalid number into a, so it is set back before being
            // stored.
            a = k;
            myCam->SetIntVariable(kAssignmentKeys[k], a);
        }
        if (c) {
            const double divisor = c->GetClockDivisor(a);
            // System clock and result are in kHz: 24000 with a divisor of 8 gives 3000. A zero
            // divisor gives 0 kHz instead of an infinite frequency.
            kHz[size_t(k)] = divisor == 0.0 ? 0.0 : system / divisor;
            myCam->SetIntVariable(kDivisorKeys[k], int(divisor));
        } else {
            // Without a chip the CAM keeps the frequencies it has.
            kHz[size_t(k)] = myCam->GetClockFrequencyHz(k) / 1000.0;
        }
        m_clockAssignment[size_t(k)] = a;
    }
    // The CAM is given Hz, so 3000 kHz goes in as 3000000, both as the clock's frequency and under
    // its variable.
    for (int k = 0; k < 4; ++k) {
        m_clockFrequency[size_t(k)] = kHz[size_t(k)];
        myCam->SetClockFrequencyHz(k, kHz[size_t(k)] * 1000.0);
        myCam->SetDoubleVariable(kFrequencyKeys[k], kHz[size_t(k)] * 1000.0);
    }
}

void CAM_Dialog::OnClockSpin(int clock, int delta)
{
    // Typed texts are read into the members first, because the push further down would overwrite
    // them. A text that is no number stops the clock change.
    if (clock < 0 || clock > 3 || !UpdateData(true))
        return;
    // The delta is subtracted, so the up arrow's -1 raises the number: 1 becomes 2, and 3 becomes
    // 4 and wraps to 0. The down arrow takes 0 to -1, which wraps to 3.
    int a = m_clockAssignment[size_t(clock)] - delta;
    if (a > 3)
        a = 0;
    if (a < 0)
        a = 3;
    m_clockAssignment[size_t(clock)] = a;
    myCam->SetIntVariable(kAssignmentKeys[clock], a);
    if (chip* c = ownerChipOf(*myCam))
        myCam->SetIntVariable(kDivisorKeys[clock], int(c->GetClockDivisor(a)));
    // Reads back the assignment just stored and works out the frequencies from it.
    InitClockAssignments();
    UpdateData(false);
    OnParameterChanged();
}

// ---- names ----

void CAM_Dialog::EnsureUniqueInstanceName()
{
    // Objects of other types, I/O cells among them, keep the name they have.
    if (myCam->GetObjectType() != DRAWABLE_CAMG)
        return;
    // An empty name is treated like a duplicate and replaced.
    const std::string name = myCam->GetInstanceName();
    if (name.empty() || !IsCAMNameUnique(name, myCam->GetId()))
        myCam->SetUserVisibleInstanceName(MakeUniqueName(name, myCam->GetId(), IsCAMNameUnique));
}

// ---- refill ----

void CAM_Dialog::Refill()
{
    // Rebuilds the members and then the controls from the CAM's current item list. It does not run
    // the equations; callers run them first. List rows beyond the dialog's own are not shown, and
    // dialog rows beyond the list are hidden.
    CAMg& cam = *myCam;
    DialogItemList& list = cam.GetCurrentDialogItemList();
    const bool ioCell = cam.GetObjectType() == DRAWABLE_IOCELLS;
    // Set when either list leaves dialog rows unused; for an I/O cell this locks the instance name
    // further down.
    bool rowHidden = false;

    m_instanceName = cam.GetInstanceName();
    InitClockAssignments();

    for (int k = 0; k < 4; ++k) {
        // Relies on the codes of the four clocks following each other from CLOCKA.
        const bool used = cam.IsClockUsed(kw::CLOCKA + k);
        setShown(kClockLabelIds[k], used);
        setShown(kClockFrequencyIds[k], used);
        setShown(kClockNumberIds[k], used);
        setShown(kClockSpinIds[k], used);
    }

    const auto& radios = list.GetRadios();
    for (int r = 0; r < kRadioRows; ++r) {
        const int labelId = IDC_RADIO_LABEL_FIRST + r;
        if (r >= int(radios.size())) {
            setShown(labelId, false);
            for (int c = 0; c < kRadioButtons; ++c)
                setShown(IDC_RADIO_FIRST + 4 * r + c, false);
            rowHidden = true;
            continue;
        }
        const Dialog_Radio& radio = *radios[size_t(r)];
        if (radio.choices.empty()) {
            for (int c = 0; c < kRadioButtons; ++c)
                setShown(IDC_RADIO_FIRST + 4 * r + c, false);
            continue;
        }
        m_radio[size_t(r)] = radio.selected;
        static_cast<QLabel*>(Control(labelId))->setText(qs(radio.description));
        setShown(labelId, true);
        for (int c = 0; c < kRadioButtons; ++c) {
            const int id = IDC_RADIO_FIRST + 4 * r + c;
            if (c >= int(radio.choices.size())) {
                setShown(id, false);
                continue;
            }
            const Dialog_Radio_choice& choice = radio.choices[size_t(c)];
            auto* b = static_cast<QAbstractButton*>(Control(id));
            b->setText(qs(choice.text));
            setShown(id, true);
            b->setEnabled(choice.grayed == 0);
            // A selected option that is grayed must not appear chosen: -1 checks no button, and
            // the next CommitControls writes that -1 into the list unless the user picks another
            // option first.
            if (choice.grayed != 0 && c == radio.selected)
                m_radio[size_t(r)] = -1;
        }
    }

    // An I/O cell is headed by its name and version; other CAMs add the library and the module id.
    if (ioCell)
        m_header = vemo::strFormat("%s %s", cam.GetModuleName().c_str(), cam.GetModuleVersion().c_str());
    else
        m_header = vemo::strFormat("%s (%s %s):  %s", cam.GetLibraryName().c_str(), cam.GetModuleId().c_str(),
                                   cam.GetModuleVersion().c_str(), cam.GetModuleName().c_str());

    // The error text is gathered anew on each refill. An out-of-range value claims the line first,
    // and run-time errors get it if it is still empty, so updateRunTimeErrorIndication has to come
    // after the value rows.
    setShown(IDC_ERROR, false);
    m_errorText.clear();
    setShown(IDC_APPROVAL, true);
    m_approvalText = cam.GetApprovalText();

    const auto& values = list.GetValues();
    for (int v = 0; v < kValueRows; ++v) {
        const bool shown = v < int(values.size());
        if (!shown) {
            setShown(IDC_DESCRIPTION_FIRST + v, false);
            setShown(IDC_LIMITS_FIRST + v, false);
            setShown(IDC_VALUE_FIRST + v, false);
            setShown(IDC_REALIZED_FIRST + v, false);
            rowHidden = true;
            continue;
        }
        const Dialog_Value& item = *values[size_t(v)];
        setShown(IDC_DESCRIPTION_FIRST + v, true);
        setShown(IDC_LIMITS_FIRST + v, true);
        setShown(IDC_VALUE_FIRST + v, true);
        m_description[size_t(v)] = item.description;
        m_limits[size_t(v)] = item.limitsText;
        m_value[size_t(v)] = item.value;
        // The limits are variables named after the item: an item "Gain" has "Gain_upper_limit" and
        // "Gain_lower_limit". Value and limits must be in place before the range test below.
        cam.GetDoubleVariable(item.name + "_upper_limit", m_upperLimit[size_t(v)]);
        cam.GetDoubleVariable(item.name + "_lower_limit", m_lowerLimit[size_t(v)]);
        if (IsValueOutOfRange(v)) {
            showErrorLine();
            m_errorText = kOutOfRange;
        }
        if (!item.realizedText.empty()) {
            m_realized[size_t(v)] = item.realizedText;
            setShown(IDC_REALIZED_FIRST + v, true);
        }
    }

    if (rowHidden && ioCell)
        myNameEdit->setEnabled(false);
    setShown(IDC_LOOKUP_TABLE, list.HasLookupTable());

    updateRunTimeErrorIndication();
    updateNotes();
    UpdateData(false);
    myTimer->start(2000);
}

void CAM_Dialog::updateRunTimeErrorIndication()
{
    int flag;
    // Without the variable the button keeps its present state.
    if (!myCam->GetIntVariable("RunTimeErrors_detected", flag))
        return;
    QWidget* b = Control(IDC_RUNTIME_ERRORS);
    if (flag == 1) {
        setShown(IDC_RUNTIME_ERRORS, true);
        b->setEnabled(true);
        // A message already on the line, such as the one for values out of range, is not replaced.
        if (m_errorText.empty()) {
            m_errorText = "RUN TIME ERRORS DETECTED. To see them switch DEBUG mode on.";
            showErrorLine();
        }
    } else {
        setShown(IDC_RUNTIME_ERRORS, false);
        b->setEnabled(false);
    }
}

void CAM_Dialog::updateNotes()
{
    // The current name selects the note. An empty name or one that no note bears hides the notes
    // box.
    const std::string& name = myCam->myCurrentNotesName;
    const CAMg::ipNote* note = nullptr;
    if (!name.empty())
        for (const auto& n : myCam->GetNotes())
            if (n->myName == name) {
                note = n.get();
                break;
            }
    if (!note) {
        setShown(IDC_NOTES, false);
        return;
    }
    std::string text;
    // Works on a copy, since the newline a line may carry is removed before a uniform one is
    // added: "a\n" and "b" become "a\r\nb\r\n".
    for (std::string line : note->myLines) {
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        text += line + "\r\n";
    }
    myNotesText = text;
    // The box gets plain newlines and loses the last one, which would show as an empty line;
    // myNotesText keeps the full text.
    QString shown = qs(text);
    shown.replace("\r\n", "\n");
    if (shown.endsWith('\n'))
        shown.chop(1);
    myNotes->setPlainText(shown);
    setShown(IDC_NOTES, true);
}

// ---- the parameter change ----

void CAM_Dialog::OnParameterChanged()
{
    // Message boxes shown during a commit take the focus and deactivate the dialog, and both
    // events lead back here. The counter turns such nested calls into nothing.
    if (myBusy || IsEnded())
        return;
    ++myBusy;
    // Lowers the counter on each way out, early returns and exceptions included; a count left up
    // would block later commits.
    struct Leave
    {
        int& n;
        ~Leave() { --n; }
    } leave{myBusy};

    repaintValueEdits();
    if (!UpdateData(true))
        return;
    // A value out of range is marked but does not stop the commit; OnOK asks the user about it.
    if (anyValueOutOfRange()) {
        repaintValueEdits();
        m_errorText = kOutOfRange;
        showErrorLine();
        UpdateData(false);
    }
    myCam->SetUserVisibleInstanceName(m_instanceName);
    EnsureUniqueInstanceName();
    // The member still holds the typed name even when the call above has renamed the CAM, so it is
    // tested by itself.
    if (!IsCAMNameUnique(m_instanceName, myCam->GetId())) {
        const std::string old = m_instanceName;
        const std::string renamed = MakeUniqueName(old, myCam->GetId(), IsCAMNameUnique);
        myCam->SetUserVisibleInstanceName(renamed);
        m_instanceName = renamed;
        m_errorText = vemo::strFormat("name %s is a duplicate. Changed to %s", old.c_str(), renamed.c_str());
        showErrorLine();
        myNameEdit->update();
        // Puts the new name into the edit. Without this, CommitControls would read the duplicate
        // back from there and give it to the CAM again.
        UpdateData(false);
    }
    CommitControls();
    // A result of 0 brings a second run, and there is no third.
    if (myCam->runDialogEquations() == 0)
        myCam->runDialogEquations();
    // The equations may have changed values, limits or options, so everything shown is read again.
    Refill();
    update();
}

void CAM_Dialog::CommitControls()
{
    // Reads the controls once more, so whatever must survive the commit has to be pushed to them
    // beforehand. A text that is no number leaves the CAM untouched.
    if (!UpdateData(true))
        return;
    myCam->SetUserVisibleInstanceName(m_instanceName);
    DialogItemList& list = myCam->GetCurrentDialogItemList();
    auto& radios = list.GetRadios();
    // Bounded by the dialog and by the list, so items beyond the dialog's rows keep what they
    // hold.
    for (int r = 0; r < kRadioRows && r < int(radios.size()); ++r)
        radios[size_t(r)]->selected = m_radio[size_t(r)];
    auto& values = list.GetValues();
    for (int v = 0; v < kValueRows && v < int(values.size()); ++v)
        values[size_t(v)]->value = m_value[size_t(v)];
}

// ---- OK and Cancel ----

void CAM_Dialog::OnOK()
{
    if (IsEnded())
        return;
    // A value confirmed with Enter has not left its edit: commit it before the checks.
    if (editsDifferFromCommitted())
        OnParameterChanged();
    // Raised after the commit above, which would do nothing while the counter is up. From here on
    // it keeps the questions below from starting a commit when they take the focus.
    ++myBusy;
    struct Leave
    {
        int& n;
        ~Leave() { --n; }
    } leave{myBusy};
    if (!UpdateData(true))
        return;
    if (anyValueOutOfRange()) {
        repaintValueEdits();
        if (VMMsgBox::Show(kOutOfRangeQuestion, this, nullptr, MB_YESNO | MB_ICONQUESTION, false, "") !=
            IDYES)
            return;
    }
    // Without an owner chip, or with one that has room, the dialog ends with IDOK. Otherwise the
    // user decides: Yes ends it with kKeepOutsideChip, which CAMg::DoModal returns to its caller,
    // and No leaves the dialog open.
    Drawable* target = myCam->GetOwnerChip();
    if (!target || myCam->canChipAccomodateMe(target)) {
        done(IDOK);
        return;
    }
    // An owner of another class still gets the question, under its general name.
    auto* c = dynamic_cast<chip*>(target);
    const std::string question =
        resourceQuestion(c ? c->GetChipName() : target->GetName(), myCam->GetInstanceName());
    if (VMMsgBox::Show(question.c_str(), this, nullptr, MB_YESNO | MB_ICONQUESTION, true, "") == IDYES)
        done(kKeepOutsideChip);
}

void CAM_Dialog::OnCancel()
{
    if (!IsEnded())
        done(IDCANCEL);
}

// ---- events ----

bool CAM_Dialog::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the name or a value edit commits it. The event is passed on in any case, so the edit
    // still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut) {
        if (watched == myNameEdit) {
            OnParameterChanged();
        } else {
            for (QLineEdit* e : myValueEdits)
                if (watched == e) {
                    e->update();
                    myErrorLine->update();
                    OnParameterChanged();
                    break;
                }
        }
    } else if (event->type() == QEvent::Paint && watched == myErrorLine && myErrorLine->isVisible()) {
        // The error line's colour handling leaves this text for the next push to the controls.
        m_errorText = kCorrectErrors;
    }
    return QDialog::eventFilter(watched, event);
}

void CAM_Dialog::mousePressEvent(QMouseEvent* event)
{
    // A press on the bare dialog area does not take the focus from an edit, so typed text is
    // committed here.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        OnParameterChanged();
    QDialog::mousePressEvent(event);
}

void CAM_Dialog::changeEvent(QEvent* event)
{
    // Commits when the user turns to another window. The visibility test leaves out the
    // deactivation that comes with hiding the dialog.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        OnParameterChanged();
    QDialog::changeEvent(event);
}

void CAM_Dialog::OnTimer()
{
    // Colours follow typing that has not been committed: 12 typed against an upper limit of 10
    // turns red at the next tick, while the CAM still has the old value.
    repaintValueEdits();
    if (!IsEnded())
        myTimer->start(2000);
}

// ---- the symbol ----

void CAM_Dialog::paintSymbol(QWidget* frame)
{
    QPainter p(frame);
    p.fillRect(frame->rect(), Qt::black);
    const anbitmap* bitmap = myCam->GetCurrentBitmap();
    if (!bitmap)
        return;
    const int fw = frame->width(), fh = frame->height();
    if (myCam->GetObjectType() == DRAWABLE_IOCELLS) {
        const QImage image = bitmap->ToImage();
        // Centres the image. One larger than the frame gets a negative offset and is cut on both
        // sides: 80 pixels in a frame of 60 start at -10. The line drawing uses the same offset to
        // stay aligned.
        const int x = (fw - image.width()) / 2, y = (fh - image.height()) / 2;
        QImage off(fw, fh, QImage::Format_RGB32);
        off.fill(Qt::black);
        {
            // The enclosing block ends this painter before the image is drawn onto the frame.
            QPainter o(&off);
            o.drawImage(x, y, image);
            if (LineDrawing* d = myCam->GetCombinedLineDrawing())
                d->DrawOnDC(x, y, 1, o);
        }
        p.drawImage(0, 0, off);
        return;
    }
    GrafUtil* gu = myCam->GetGrafUtil();
    if (!gu)
        return;
    // The symbol is built at zoom 1 whatever the zoom of the sheet, which is put back right after.
    // CAMg::DoModal builds the bitmaps again once the dialog has ended.
    const double zoom = gu->GetZoom();
    gu->SetZoom(1.0);
    myCam->BuildScaledSymbolBitmaps(true);
    gu->SetZoom(zoom);
    const QImage* scaled = myCam->GetScaledBitmap();
    if (!scaled)
        return;
    // A symbol that is too wide starts at the left edge, so its right side is cut; one that is too
    // high is cut equally at top and bottom.
    const int x = std::max(0, int((fw - scaled->width()) * 0.5));
    const int y = int((fh - scaled->height()) * 0.5);
    p.drawImage(x, y, *scaled);
}

// ---- buttons ----

void CAM_Dialog::OnLookupTable()
{
    DialogItemList& list = myCam->GetCurrentDialogItemList();
    if (!list.HasLookupTable())
        return;
    const std::string name = myCam->GetLookUpTableName();
    std::string table, realized;
    myCam->GetStringVariable(name, table);
    myCam->GetStringVariable(name + "_Realized", realized);
    // An unset table gives an editor without entries, not an error.
    const int n = table.empty() ? 0 : std::max(0, getArraySize(table));
    std::vector<std::unique_ptr<CLUTDlg::LookUpTableEntryInformation>> entries;
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<CLUTDlg::LookUpTableEntryInformation>();
        e->index = i;
        e->requested = getArrayValue(i, table);
        // Realized values do not exist until something has stored them; 0 stands in.
        e->realized = realized.empty() ? 0.0 : getArrayValue(i, realized);
        entries.push_back(std::move(e));
    }
    // Taking the first table relies on the HasLookupTable test above.
    const Dialog_LookupTable& item = *list.GetLookupTables().front();
    CLUTDlg editor(n, list.GetFirstLookupTableInterval(), this, &entries,
                   list.GetFirstLookupTableDescription(), list.GetFirstLookupTableLimits(), item, this);
    if (editor.DoModal() != IDOK)
        return;
    // The requested values go into the string as it is now, not as it was before the editor
    // opened. After a cancel the entries are dropped and nothing is written.
    std::string current;
    myCam->GetStringVariable(name, current);
    for (const auto& e : entries)
        setArrayValue(e->index, current, e->requested);
    myCam->SetStringVariable(name, current);
    // Runs the equations with the new table and refreshes the dialog from their results.
    OnParameterChanged();
}

std::string CAM_Dialog::DocumentationPathUnder(const std::string& root, CAMg& cam)
{
    // The root must end with a slash, as the library name is appended directly.
    const std::string path = root + cam.GetLibraryName() + "/" + cam.GetModuleId() + ".html";
    // Resolves links and ".." and gives an empty path when the file does not exist.
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    QString base = QFileInfo(QString::fromStdString(root)).canonicalFilePath();
    if (canonical.isEmpty() || base.isEmpty())
        return std::string();
    // The slash makes the prefix test compare whole folder names; without it, a base of "/docs"
    // would also match "/docs2/x.html".
    if (!base.endsWith('/'))
        base += '/';
    // Library names and ids come from CAM files: they may not lead out of the folder.
    if (!canonical.startsWith(base) || !QFileInfo(canonical).isFile())
        return std::string();
    return canonical.toStdString();
}

bool CAM_Dialog::OpenDocumentation(CAMg& cam, QWidget* owner)
{
    // The program folder goes first, then the libraries folder. The second is also tried when the
    // opener fails on a document found in the first.
    for (const std::string& root : {GetProgramFolder(), GetLibrariesFolder()}) {
        const std::string path = DocumentationPathUnder(root, cam);
        if (!path.empty() && openerHook() && openerHook()(path))
            return true;
    }
    const std::string second = GetLibrariesFolder() + cam.GetLibraryName() + "/" + cam.GetModuleId() + ".html";
    const std::string text = "Documentation for this CAM is not available:  \n" + second;
    VMMsgBox::Show(text.c_str(), owner, "QuorlexDesigner2", MB_OK, false, "");
    return false;
}

void CAM_Dialog::OnDocumentation()
{
    OpenDocumentation(*myCam, this);
}

void CAM_Dialog::OnHelp()
{
    // A handler that is set replaces the sheet host's help entirely: if it returns false the
    // message appears, and the host is not asked.
    if (helpHook() ? helpHook()(kHelpContext) : vemo::sheetHost().ShowHelpContext(kHelpContext))
        return;
    VMMsgBox::Show("Help file not found.  Please ask vendor for updated help file(s)", this,
                   "File not found.", MB_OK, false, "");
}

void CAM_Dialog::OnCCode()
{
    if (!vemo::showCamCodeFunctions(*myCam))
        VMMsgBox::Show("The C code functions of a CAM cannot be set in this version.", this, nullptr,
                       MB_OK | MB_ICONEXCLAMATION, false, "");
}

// ---- CAMg::DoModal ----

int CAMg::DoModal()
{
    // With no netlist chosen yet, the first one becomes the current one.
    if (myCurrentNetlistName.empty() && !myNetlists.empty())
        myCurrentNetlistName = myNetlists.front()->GetName();
    SetNetlistAvailability();
    QWidget* parent = myGrafUtil && myGrafUtil->GetWindow() ? myGrafUtil->GetWindow()->Widget() : nullptr;
    int result;
    {
        // Lives until the end of the block, so the CAM still has its dialog registered during the
        // chip and bitmap work below.
        CAM_Dialog dialog(this, parent);
        // Must come before the dialog runs: OnInitDialog already changes clocks, name and
        // variables, and Cancel has to take those back too.
        TakeDialogSnapshot();
        result = dialog.DoModal();
        // Any other result counts as a change to the design, kKeepOutsideChip included.
        if (result == IDCANCEL)
            RestoreDialogSnapshot();
        else
            vemo::sheetHost().SetModified();
        // Only a chip the CAM sits in holds its claims; a CAM outside chips claims nothing.
        if (Drawable* owner = GetOwner()) {
            // The old claims are released before the CAM is placed again, so they do not compete
            // with the new ones. This happens after Cancel as well.
            deallocateAllChipResourcesThatI_Use();
            PlaceMeInChip(owner);
        }
        UpdateDesignRuleStatus();
        DeleteContacts();
        // Replaces the bitmaps that painting the dialog's symbol has built at zoom 1.
        BuildScaledSymbolBitmaps(true);
    }
    return result;
}
