/*
 * Runs the filter design form. The typed texts are the source of the inputs: validation turns them
 * into the numbers of design, marks bad fields and has the design recomputed. Painting recomputes
 * the same design, draws frame, template and curves, and leaves behind the scale and template
 * positions that the mouse code later tests the pointer against. A drag writes a new text and
 * passes through the same validation as typing. While ParameterError is set, curves, sending and
 * listing are held back.
 */
#include "filter/ui/TazoView.h"

#include "filter/ui/CamListDialog.h"
#include "filter/ui/CamSummary.h"
#include "filter/ui/DesignTransfer.h"
#include "filter/ui/PlotView.h"
#include "foundation/GrafUtil.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

using vemo::strFormat;

namespace {

int g_screenWidthForPens = 0;
TazoView::SaveDialog g_saveDialog;
TazoView::PrintDialog g_printDialog;

constexpr const char* kOutOfRange = "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT";
constexpr const char* kConflict = "PARAMETER CONFLICT - UNABLE TO PLOT";
constexpr const char* kClockWarning =
    "The CAM Clock Frequency calculated for this filter exceeds the maximum recommended limit of 4Mhz.\n\n"
    "You may chose to overide the calculated value and enter a higher CAM Clock Frequency if desired.\n\n"
    "Please check the CAM documentation for more information.";

// "%f" as the form reads it: a single-precision value; false when the text does not start with one.
bool scanFloat(const std::string& text, double& value)
{
    float f = 0;
    // A number at the start is enough: "2.5x" reads as 2.5, while an empty text fails. On failure
    // value stays untouched, which is how scanOr gets its fallback.
    if (std::sscanf(text.c_str(), "%f", &f) != 1)
        return false;
    value = f;
    return true;
}

double scanOr(const std::string& text, double fallback)
{
    double v = fallback;
    scanFloat(text, v);
    return v;
}

bool inRange(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
} // NaN fails

// The upper bound comes before the lower one, unlike std::clamp. Both comparisons are false for
// NaN, so a NaN comes out unchanged.
void clamp(double& v, double upper, double lower)
{
    if (v > upper)
        v = upper;
    if (v < lower)
        v = lower;
}

// Edit ids with their labels: (edit, text label, unit label).
struct FieldSpec
{
    int id;
    const char* label;
    // Zero means that label and unit are not registered as controls. The four frequency rows have
    // ids here because EnableFrequencyFields greys edit, label and unit together.
    int labelId;
    int unitId;
    const char* unit;
};
const FieldSpec kFields[] = {
    {1016, "Passband Ripple\n (0.01to 9.99)", 0, 0, "dB"},
    {1019, "Passband Gain\n(-10 to +10)", 0, 0, "dB"},
    {1021, "Stop Band Atten.\n(5.0 to 80.)", 0, 0, "dB"},
    {1038, "Corner Freq. Low\n(0.01Hz to 8MHz)", 1024, 1034, "kHz"},
    {1036, "Stop Freq. Low.\n(0.01Hz to 8MHz)", 1031, 1037, "kHz"},
    {1040, "Corner Freq.  High\n(0.01Hz to 8MHz)", 1025, 1035, "kHz"},
    {1032, "Stop Freq. High\n(0.01Hz to 8MHz)", 1033, 1039, "kHz"},
    {1023, "Master Clock Freq.\n(100kHz-20MHz)", 0, 0, "kHz"},
    {1015, "CAM Clock Freq.\n (1Hz to 20MHz)", 0, 0, "kHz"},
};
// Both tables are indexed by approximation, in the same order as the radio buttons and as
// design.PolesText and design.ChipsText. Changing one order means changing them all.
constexpr int kPolesBoxes[5] = {1026, 1027, 1028, 1029, 1030};
constexpr int kChipsBoxes[5] = {1043, 1044, 1045, 1046, 1047};

} // namespace

void TazoView::SetScreenWidthForPens(int width)
{
    g_screenWidthForPens = width;
}

TazoView::SaveDialog TazoView::SetSaveDialog(SaveDialog dialog)
{
    // The swap hands the previous dialog back, so a caller can restore it by passing it in again.
    std::swap(dialog, g_saveDialog);
    return dialog;
}

const TazoView::SaveDialog& TazoView::CurrentSaveDialog()
{
    return g_saveDialog;
}

bool TazoView::RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    if (g_printDialog)
        return g_printDialog(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

TazoView::PrintDialog TazoView::SetPrintDialog(PrintDialog dialog)
{
    std::swap(dialog, g_printDialog);
    return dialog;
}

TazoView::TazoView(QWidget* parent) : QWidget(parent)
{
    setObjectName("form101");
    setMouseTracking(true);
    // The order of these calls matters. The defaults must exist before the controls are filled,
    // and validation starts by reading the controls back, so edits that were still empty would
    // wipe out the default texts.
    SetDefaults();
    buildControls();
    UpdateData(false);
    ParseAndValidateInputs();
    EnableFrequencyFields();
}

TazoView::~TazoView() = default;

void TazoView::SetDefaults()
{
    RippleText = "3.0";
    GainText = "0.0";
    AttenuationText = "30.0";
    // These four suit low pass, high pass and band stop, where the low corner lies below the low
    // stop (1 < 2) and the high corner above the high stop (20 > 10). Band pass needs the reverse,
    // and swapping corner with stop gives it: stops at 1 and 20, corners at 2 and 10.
    CornerLowText = "1.0";
    StopLowText = "2.0";
    CornerHighText = "20.0";
    StopHighText = "10.0";
    MasterClockText = "16000.0";
    CamClockText.clear();
    MaxInputText = "4.0";
    ShowMagnitudeDb = 1;
    ShowMagnitudeVV = ShowPhaseDeg = ShowPhaseRad = ShowGroupDelay = 0;
    ShowStep = ShowImpulse = ShowPoleZero = 0;
    MagnitudeInDb = 1;
    BandPassArrangement = 0;
    ParameterConflict = 0;
    FilterDesign fresh;
    fresh.Decades = design.Decades;
    design = fresh;
    design.Decades = 3;
    // The numbers from here on repeat the texts above, "3.0" and 3 for the ripple, because
    // validation falls back on them when a text cannot be read.
    design.PassbandRipple = 3;
    design.PassbandGain = 0;
    design.StopbandAttenuation = 30;
    design.MaxInputVoltage = 4;
}

QLineEdit* TazoView::Edit(int id) const
{
    // Looking the id up with find keeps an unknown id from adding a null entry to the map;
    // applyColours dereferences each entry it meets.
    auto it = edits_.find(id);
    return it == edits_.end() ? nullptr : it->second;
}

QWidget* TazoView::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// Creates the widgets and registers them under their numeric ids, through which the other methods
// reach them. Each widget has a Qt parent that deletes it, so the maps hold plain pointers. The
// buttons and boxes are connected through clicked, which setChecked does not emit, so a refresh by
// UpdateData does not set off the handlers.
void TazoView::buildControls()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    plot_ = new PlotView(this);
    plot_->setObjectName("plot1008");
    controls_[1008] = plot_;
    left->addWidget(plot_, 1);
    messageLine_ = new QLabel(this);
    messageLine_->setObjectName("edit1022");
    messageLine_->setFrameShape(QFrame::StyledPanel);
    messageLine_->setMinimumHeight(22);
    controls_[1022] = messageLine_;
    left->addWidget(messageLine_);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    int row = 0;
    for (const FieldSpec& f : kFields) {
        auto* label = new QLabel(f.label, this);
        auto* edit = new QLineEdit(this);
        auto* unit = new QLabel(f.unit, this);
        edit->setObjectName(QString("edit%1").arg(f.id));
        edit->setFixedWidth(80);
        edits_[f.id] = edit;
        controls_[f.id] = edit;
        if (f.labelId) {
            label->setObjectName(QString("label%1").arg(f.labelId));
            controls_[f.labelId] = label;
            unit->setObjectName(QString("label%1").arg(f.unitId));
            controls_[f.unitId] = unit;
        }
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(unit, row, 2);
        edit->installEventFilter(this);
        ++row;
    }
    auto* maxInput = new QLineEdit(this);
    maxInput->setObjectName("edit1058");
    maxInput->hide(); // carried and saved, not offered
    edits_[1058] = maxInput;
    controls_[1058] = maxInput;
    right->addLayout(grid);

    auto* override = new QCheckBox("Override CAM Clock Freq", this);
    override->setObjectName("check1065");
    checks_[1065] = override;
    controls_[1065] = override;
    right->addWidget(override);
    auto* dyn = new QGroupBox("Dynamic Range Opt.", this);
    auto* dynLayout = new QVBoxLayout(dyn);
    auto* small = new QCheckBox("Small signal", dyn);
    small->setObjectName("check1042");
    checks_[1042] = small;
    controls_[1042] = small;
    dynLayout->addWidget(small);
    right->addWidget(dyn);

    auto* choice = new QHBoxLayout;
    auto* typeBox = new QGroupBox("Filter Type", this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    // The position of a button is the value stored in design.FilterType, so the captions must stay
    // in the order of LowPass, HighPass, BandPass and BandStop.
    const char* types[4] = {"Low Pass", "High Pass", "Band Pass", "Band Stop"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(types[i], typeBox);
        b->setObjectName(QString("radio%1").arg(1000 + i));
        controls_[1000 + i] = b;
        typeButtons_.push_back(b);
        typeLayout->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, i] { onFilterType(i); });
    }
    choice->addWidget(typeBox);
    auto* approxBox = new QGroupBox("Approximation", this);
    auto* approxLayout = new QGridLayout(approxBox);
    approxLayout->addWidget(new QLabel("Poles", approxBox), 0, 1);
    approxLayout->addWidget(new QLabel("Chips", approxBox), 0, 2);
    const char* approximations[5] = {"Butterworth", "Chebyshev", "Inverse Chebyshev", "Elliptic", "Bessel"};
    // 1008 belongs to the plot, so these ids do not run on and are looked up by index.
    const int approxIds[5] = {1004, 1005, 1006, 1007, 1009};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(approximations[i], approxBox);
        b->setObjectName(QString("radio%1").arg(approxIds[i]));
        controls_[approxIds[i]] = b;
        approxButtons_.push_back(b);
        approxLayout->addWidget(b, i + 1, 0);
        connect(b, &QRadioButton::clicked, this, [this, i] { onApproximation(i); });
        for (int col = 0; col < 2; ++col) {
            int id = col == 0 ? kPolesBoxes[i] : kChipsBoxes[i];
            auto* box = new QLineEdit(approxBox);
            box->setObjectName(QString("edit%1").arg(id));
            // These boxes show results: afterRecompute fills them and MarkParameterError empties
            // them. Without focus they also stay out of the tab order.
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
            box->setFixedWidth(64);
            edits_[id] = box;
            controls_[id] = box;
            approxLayout->addWidget(box, i + 1, col + 1);
        }
    }
    choice->addWidget(approxBox);
    right->addLayout(choice);

    auto* plotBox = new QGroupBox("Plot", this);
    auto* plotLayout = new QGridLayout(plotBox);
    struct Check
    {
        int id;
        const char* text;
    };
    const Check plotChecks[] = {{1010, "Magnitude dB"}, {1041, "Magnitude V/V"}, {1011, "Phase (Deg)"},
                                {1017, "Phase (Rad)"},  {1012, "Group Delay"},   {1013, "Step"},
                                {1014, "Impulse"},      {1018, "Pole-Zero"}};
    int n = 0;
    for (const Check& c : plotChecks) {
        auto* b = new QCheckBox(c.text, plotBox);
        b->setObjectName(QString("check%1").arg(c.id));
        checks_[c.id] = b;
        controls_[c.id] = b;
        // The three boxes are hidden but still registered, because UpdateData dereferences a box
        // for each flag in its table. The counter n does not advance for them, so the visible
        // boxes leave no gap in the two columns.
        if (c.id == 1013 || c.id == 1014 || c.id == 1018) {
            b->hide();
            b->setEnabled(false);
        } else {
            plotLayout->addWidget(b, n / 2, n % 2);
            ++n;
        }
        // The lambda needs its own copy of the id, since c refers to an element of a local array
        // that is gone by the time of a click.
        int id = c.id;
        connect(b, &QCheckBox::clicked, this, [this, id] { onPlotBox(id); });
    }
    right->addWidget(plotBox);

    auto* buttons = new QHBoxLayout;
    sendButton_ = new QPushButton("Send Data", this);
    sendButton_->setObjectName("button1048");
    listButton_ = new QPushButton("List CAMs", this);
    listButton_->setObjectName("button1020");
    controls_[1048] = sendButton_;
    controls_[1020] = listButton_;
    buttons->addWidget(sendButton_);
    buttons->addWidget(listButton_);
    right->addLayout(buttons);
    right->addStretch(1);
    top->addLayout(right);

    connect(sendButton_, &QPushButton::clicked, this, [this] { SendData(); });
    connect(listButton_, &QPushButton::clicked, this, [this] { ListCams(); });
    connect(override, &QCheckBox::clicked, this, [this] { OnParameterChanged(); });
    connect(small, &QCheckBox::clicked, this, [this] { onSmallSignal(); });
}

// Edits hand the change on when they lose the focus; Max Input V has its own rule. The CAM clock
// field counts the user's typing from the moment it takes the focus.
bool TazoView::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && watched == edits_[1015])
        edits_[1015]->setModified(false);
    if (e->type() == QEvent::FocusOut) {
        for (int id : {1019, 1016, 1021, 1038, 1040, 1036, 1032, 1015, 1023})
            if (watched == edits_[id]) {
                // Waiting for the event loop lets the focus change finish first, so validation
                // sees the final focus when afterRecompute asks whether the CAM clock field has
                // it. With the form as context the call is dropped if the form is destroyed
                // meanwhile.
                QTimer::singleShot(0, this, [this] { OnParameterChanged(); });
                break;
            }
        if (watched == edits_[1058])
            QTimer::singleShot(0, this, [this] { onMaxInputDone(); });
    }
    return QWidget::eventFilter(watched, e);
}

void TazoView::keyPressEvent(QKeyEvent* e)
{
    // Enter (command 32772): the CAM list from its button, else the common change handler.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (listButton_->hasFocus()) {
            if (!ParameterError)
                ListCams();
        } else {
            OnParameterChanged();
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

// An id without a case of its own ends at MaxInputText, which is how 1058 is served. A new text
// field needs its own case, or it would read and write that text.
std::string& TazoView::textOf(int id)
{
    switch (id) {
    case 1016:
        return RippleText;
    case 1019:
        return GainText;
    case 1021:
        return AttenuationText;
    case 1038:
        return CornerLowText;
    case 1036:
        return StopLowText;
    case 1040:
        return CornerHighText;
    case 1032:
        return StopHighText;
    case 1023:
        return MasterClockText;
    case 1015:
        return CamClockText;
    default:
        return MaxInputText;
    }
}

// Copies texts and flags between controls and members without parsing them. Each direction moves
// the whole set, so a handler reads the controls before it changes a member and writes them back
// afterwards; otherwise one side would overwrite newer values of the other.
void TazoView::UpdateData(bool fromControls)
{
    const int textIds[10] = {1016, 1019, 1021, 1038, 1036, 1040, 1032, 1023, 1015, 1058};
    struct Flag
    {
        int id;
        int* field;
    };
    Flag flags[] = {{1065, &design.OverrideCamClock},
                    {1042, &design.SmallSignal},
                    {1010, &ShowMagnitudeDb},
                    {1041, &ShowMagnitudeVV},
                    {1011, &ShowPhaseDeg},
                    {1017, &ShowPhaseRad},
                    {1012, &ShowGroupDelay},
                    {1013, &ShowStep},
                    {1014, &ShowImpulse},
                    {1018, &ShowPoleZero}};
    if (fromControls) {
        for (int id : textIds)
            textOf(id) = edits_[id]->text().toStdString();
        for (Flag& f : flags)
            *f.field = checks_[f.id]->isChecked() ? 1 : 0;
        // If no button of a group is checked, the previous value stays in the design.
        for (int i = 0; i < 4; ++i)
            if (typeButtons_[i]->isChecked())
                design.FilterType = i;
        for (int i = 0; i < 5; ++i)
            if (approxButtons_[i]->isChecked())
                design.Approximation = i;
        return;
    }
    for (int id : textIds) {
        QString t = QString::fromStdString(textOf(id));
        // An equal text is not set again, because setText moves the cursor to the end and resets
        // the modified flag that afterRecompute consults for the CAM clock.
        if (edits_[id]->text() != t)
            edits_[id]->setText(t);
    }
    for (Flag& f : flags)
        checks_[f.id]->setChecked(*f.field != 0);
    // A value outside the range of the buttons leaves the current selection as it is.
    if (design.FilterType >= 0 && design.FilterType < 4)
        typeButtons_[design.FilterType]->setChecked(true);
    if (design.Approximation >= 0 && design.Approximation < 5)
        approxButtons_[design.Approximation]->setChecked(true);
}

// Changes the control alone. The caller keeps the matching member text in step, and an id without
// an edit is ignored.
void TazoView::setText(int id, const std::string& text)
{
    if (QLineEdit* e = Edit(id))
        e->setText(QString::fromStdString(text));
}

// Puts the whole form into the error state for one field. The poles and chips are emptied because
// they would belong to an earlier, valid design.
void TazoView::MarkParameterError(int id)
{
    ParameterError = 1;
    sendButton_->setEnabled(false);
    listButton_->setEnabled(false);
    for (int i = 0; i < 5; ++i) {
        setText(kPolesBoxes[i], "");
        setText(kChipsBoxes[i], "");
    }
    // The same field can be marked by a range check and again by a conflict check or a later pass,
    // so an id that is already listed is not added twice.
    if (std::find(ErrorList.begin(), ErrorList.end(), id) == ErrorList.end() && ErrorList.size() < 21)
        ErrorList.push_back(id);
}

// The error state ends when the last marked field is cleared. With 1016 and 1021 listed, clearing
// 1016 leaves the message up and the buttons disabled; clearing 1021 as well brings the buttons
// back and asks for a repaint.
void TazoView::ClearParameterError(int id)
{
    if (!ParameterError)
        return;
    ErrorList.erase(std::remove(ErrorList.begin(), ErrorList.end(), id), ErrorList.end());
    if (ErrorList.empty()) {
        ParameterError = 0;
        messageLine_->clear();
        sendButton_->setEnabled(true);
        listButton_->setEnabled(true);
        update();
    }
}

void TazoView::applyColours()
{
    for (auto& [id, edit] : edits_) {
        QString style;
        // The yellow mark wins over the red error mark when a field has both.
        if (id == design.YellowControl)
            style = "QLineEdit { color: black; background: rgb(255,242,0); }";
        else if (std::find(ErrorList.begin(), ErrorList.end(), id) != ErrorList.end())
            style = "QLineEdit { color: rgb(255,255,0); background: rgb(255,0,0); }";
        else
            style = "QLineEdit { color: black; background: white; }";
        // Setting a style sheet makes Qt restyle the widget, so an unchanged style is skipped;
        // this method runs after each recompute, paints included.
        if (edit->styleSheet() != style)
            edit->setStyleSheet(style);
    }
}

// Carries the typed texts through to a recomputed design: read, parse, test the ranges, test the
// pairs for conflicts, recompute, colour. The parsed numbers go into design even when they fail a
// check, so whether they can be used is told by ErrorList and ParameterError, not by the numbers.
void TazoView::ParseAndValidateInputs()
{
    UpdateData(true);
    struct Parsed
    {
        double v;
        bool ok;
    };
    auto parse = [](const std::string& t, double old) {
        // The braces initialise in order: v takes the old value, then scanFloat may overwrite it
        // and its result becomes ok. A text that is not a number thus keeps the old value and is
        // reported through ok.
        Parsed p{old, scanFloat(t, p.v)};
        if (!p.ok)
            p.v = old;
        return p;
    };
    Parsed gain = parse(GainText, design.PassbandGain);
    Parsed ripple = parse(RippleText, design.PassbandRipple);
    Parsed atten = parse(AttenuationText, design.StopbandAttenuation);
    // The frequencies fall back to 0 rather than to the numbers in design, because after a
    // high-pass check those stand swapped and may belong to the other box.
    Parsed sh = parse(StopHighText, 0), sl = parse(StopLowText, 0), ch = parse(CornerHighText, 0),
           cl = parse(CornerLowText, 0);
    // The master clock is typed in kHz and kept in Hz, so "16000.0" becomes 16000000 and the
    // fallback is divided back. The CAM clock is kept as typed.
    Parsed master = parse(MasterClockText, design.MasterClock / 1000);
    Parsed maxIn = parse(MaxInputText, design.MaxInputVoltage);
    Parsed cam = parse(CamClockText, design.CamClock);
    design.PassbandGain = gain.v;
    design.PassbandRipple = ripple.v;
    design.StopbandAttenuation = atten.v;
    design.StopHigh = sh.v;
    design.StopLow = sl.v;
    design.CornerHigh = ch.v;
    design.CornerLow = cl.v;
    design.MasterClock = master.v * 1000;
    design.MaxInputVoltage = maxIn.v;
    design.CamClock = cam.v;

    // While a conflict stands the ranges are not tested: a value inside its range would clear the
    // mark that the conflict check put on the same field. The conflict checks below settle those
    // marks instead.
    if (!ParameterConflict) {
        auto range = [&](int id, const Parsed& p, double lo, double hi) {
            if (!p.ok || !inRange(p.v, lo, hi)) {
                MarkParameterError(id);
                messageLine_->setText(kOutOfRange);
            } else {
                ClearParameterError(id);
            }
        };
        // The texts are read in single precision: so are the bounds of the table, so every bound is
        // accepted as typed.
        auto tableRange = [&](int id, const Parsed& p, float lo, float hi) { range(id, p, lo, hi); };
        tableRange(1019, gain, -10, 10);
        // 0.01 in single precision is about 0.0099999998. Against a double bound of 0.01 the typed
        // limit itself would be refused.
        tableRange(1016, ripple, 0.01f, 9.99f);
        tableRange(1021, atten, 5, 80);
        tableRange(1038, cl, 0.00001f, 4000);
        tableRange(1040, ch, 0.00001f, 4000);
        tableRange(1036, sl, 0.00001f, 4000);
        tableRange(1032, sh, 0.00001f, 4000);
        // No range of their own, but a clock must be a positive number and nothing may be NaN or infinite.
        range(1023, master, 1e-300, 1e300);
        // Max Input may be empty, as onSmallSignal leaves it so. The design then keeps its
        // previous voltage.
        if (!MaxInputText.empty())
            range(1058, maxIn, -1e300, 1e300);
        else
            ClearParameterError(1058);
        // An empty CAM clock is accepted while the clock is calculated. Once the user overrides
        // it, the field must hold a number.
        if (!CamClockText.empty() || design.OverrideCamClock)
            range(1015, cam, -1e300, 1e300);
        else
            ClearParameterError(1015);
    }

    // The pairs are compared when the single values have passed, or while an earlier conflict is
    // still open and has to be judged again.
    if (ErrorList.empty() || ParameterConflict) {
        auto check = [&](bool conflict, int a, int b) {
            if (conflict) {
                MarkParameterError(a);
                MarkParameterError(b);
                messageLine_->setText(kConflict);
                if (!ParameterConflict)
                    update();
                ParameterConflict = 1;
            } else {
                ClearParameterError(a);
                ClearParameterError(b);
                ParameterConflict = 0;
            }
        };
        FilterDesign& d = design;
        // The attenuation must exceed the ripple: 30 against 3 passes, while equal values are a
        // conflict.
        check(d.StopbandAttenuation <= d.PassbandRipple, 1016, 1021);
        switch (d.FilterType) {
        case LowPass:
            check(d.CornerLow >= d.StopLow, 1038, 1036);
            break;
        case HighPass:
            check(d.CornerHigh <= d.StopHigh, 1040, 1032);
            // The typed high-pass edges come from the high boxes, and the swap moves them to the
            // low members: with the default texts CornerLow becomes 20 and StopLow 10. The texts
            // stay where they are, and since each pass parses them afresh, the swap does not pile
            // up.
            std::swap(d.CornerLow, d.CornerHigh);
            std::swap(d.StopLow, d.StopHigh);
            break;
        case BandPass:
            check(d.CornerLow <= d.StopLow, 1038, 1036);
            check(d.CornerHigh >= d.StopHigh, 1040, 1032);
            // Tried only when the pairs before it have passed. A good result here clears 1038 and
            // 1040, which would take away marks that belong to those pairs.
            if (ErrorList.empty())
                check(d.CornerLow >= d.CornerHigh, 1038, 1040);
            break;
        case BandStop:
            check(d.CornerLow >= d.StopLow, 1038, 1036);
            check(d.CornerHigh <= d.StopHigh, 1040, 1032);
            if (ErrorList.empty())
                check(d.StopLow >= d.StopHigh, 1036, 1032);
            break;
        }
    }
    // Recompute is given just the design, so the error state has to travel inside it.
    design.ParameterError = ParameterError;
    // The recompute of the plot, here at once so that the boxes and the message line follow.
    afterRecompute(Recompute(design));
    applyColours();
    if (plot_)
        plot_->update();
}

void TazoView::afterRecompute(const RecomputeResult& r)
{
    // In the error state the result boxes stay empty and the message line keeps the text set by
    // validation, which design.MessageLine would otherwise replace.
    if (!ParameterError) {
        for (int i = 0; i < 5; ++i) {
            setText(kPolesBoxes[i], design.PolesText[i]);
            setText(kChipsBoxes[i], design.ChipsText[i]);
        }
        messageLine_->setText(QString::fromStdString(design.MessageLine));
        if (r.curves && CamClockText != design.CamClockText) {
            CamClockText = design.CamClockText;
            if (!design.OverrideCamClock)
                design.CamClock = scanOr(CamClockText, design.CamClock);
            // The focused field keeps what the user typed into it since it took the focus, and the
            // overriding clock being entered.
            QLineEdit* field = edits_[1015];
            // When the field is left alone, CamClockText still takes the new value, but the next
            // read of the controls puts the typed text back over it.
            if (!field->hasFocus() || !(field->isModified() || design.OverrideCamClock))
                setText(1015, CamClockText);
        }
    }
    if (r.clockWarningDue) {
        ++ClockWarningsShown;
        // This can run inside a paint, by way of RecomputeAndPlot, where opening a message box is
        // out of place. The timer shows it once control is back in the event loop, while the
        // counter goes up at once.
        QTimer::singleShot(0, this, [this] {
            VMMsgBox::ShowPredefined(3, this, kClockWarning, "CAM Clock Frequency Warning", MB_ICONWARNING,
                                     false, "");
        });
    }
    applyColours();
}

void TazoView::markModified()
{
    if (doc_)
        doc_->SetModifiedFlag(true);
}

void TazoView::OnParameterChanged()
{
    // Stops a second pass from starting inside the first. DragFrequencyMarker raises the same flag
    // around its own validation.
    if (inValidation_)
        return;
    inValidation_ = true;
    const FilterDesign& d = design;
    // These values are taken before validation overwrites design and are compared afterwards to
    // decide whether the document was modified. The master clock is compared in kHz, as typed.
    double before[8] = {d.PassbandGain, d.PassbandRipple, d.StopbandAttenuation, d.StopHigh,
                        d.StopLow,      d.CornerHigh,     d.CornerLow,           d.MasterClock / 1000};
    double maxBefore = design.MaxInputVoltage, camBefore = design.CamClock;
    ParseAndValidateInputs();
    double after[8] = {d.PassbandGain, d.PassbandRipple, d.StopbandAttenuation, d.StopHigh,
                       d.StopLow,      d.CornerHigh,     d.CornerLow,           d.MasterClock / 1000};
    bool changed = false;
    // Retyping 1.0 as 1.00 gives the same number and leaves the document unmodified; a step from
    // 1.0 to 1.5 counts as a change.
    for (int i = 0; i < 8; ++i)
        if (std::fabs(after[i] - before[i]) >= 0.001)
            changed = true;
    if (!changed)
        changed = std::fabs(design.MaxInputVoltage - maxBefore) >= 0.001 ||
                  std::fabs(design.CamClock - camBefore) >= 0.5;
    if (changed)
        markModified();
    EnableFrequencyFields();
    update();
    // paintEvent sets RedrawnSinceChange and this method clears it below, so several changes
    // between two paints lead to one resend from here, made by the first of them.
    if (RedrawnSinceChange && AutoResend)
        SendData();
    RedrawnSinceChange = 0;
    // Lowered last, so that nothing set off by SendData can begin another validation pass.
    inValidation_ = false;
}

void TazoView::EnableFrequencyFields()
{
    // High pass uses just the high pair of edges, low pass just the low pair, and the band types
    // both. Each list below holds edit, label and unit of the corner field, then of the stop
    // field.
    bool low = design.FilterType != HighPass;
    bool high = design.FilterType != LowPass;
    for (int id : {1038, 1024, 1034, 1036, 1031, 1037})
        controls_[id]->setEnabled(low);
    for (int id : {1040, 1025, 1035, 1032, 1033, 1039})
        controls_[id]->setEnabled(high);
}

// The controls must have been read before this call, because the closing UpdateData writes the
// members back over them and would undo newer typing or clicks.
void TazoView::SwapCornerAndStopTexts()
{
    std::swap(CornerLowText, StopLowText);
    std::swap(CornerHighText, StopHighText);
    UpdateData(false);
}

void TazoView::onFilterType(int type)
{
    // The click has already checked the new button, so this read also stores the new type in
    // design.FilterType.
    UpdateData(true);
    bool bessel = design.Approximation == Bessel;
    if (type == BandPass) {
        if (bessel) {
            besselHandler();
            return;
        }
        // The flag tells how the texts are arranged at the moment, so a second click on Band Pass
        // does not swap them back.
        if (!BandPassArrangement) {
            SwapCornerAndStopTexts();
            BandPassArrangement = 1;
        }
    } else {
        if (bessel && (type == HighPass || type == BandStop)) {
            besselHandler();
            return;
        }
        if (BandPassArrangement) {
            SwapCornerAndStopTexts();
            BandPassArrangement = 0;
        }
    }
    OnParameterChanged();
}

void TazoView::besselHandler()
{
    // The ordinary arrangement has to return before the type becomes low pass. With band-pass
    // texts, corner 2 and stop 1, the low-pass check would report a conflict.
    if (BandPassArrangement) {
        SwapCornerAndStopTexts();
        BandPassArrangement = 0;
    }
    // Low pass and high pass survive the change to Bessel. The two band types become low pass, and
    // their buttons stay disabled until another approximation is chosen.
    if (design.FilterType == BandPass || design.FilterType == BandStop)
        design.FilterType = LowPass;
    typeButtons_[BandPass]->setEnabled(false);
    typeButtons_[BandStop]->setEnabled(false);
    design.Approximation = Bessel;
    UpdateData(false);
    OnParameterChanged();
}

void TazoView::onApproximation(int approx)
{
    UpdateData(true);
    if (approx == Bessel) {
        besselHandler();
        return;
    }
    for (int t : {HighPass, BandPass, BandStop})
        typeButtons_[t]->setEnabled(true);
    OnParameterChanged();
}

void TazoView::onPlotBox(int id)
{
    // The two magnitude boxes exclude each other, and so do the two phase boxes and the group
    // delay, which share the right-hand labels. Unticking a magnitude box removes the curve but
    // leaves MagnitudeInDb alone, so the left scale and the template keep their unit.
    UpdateData(true);
    switch (id) {
    case 1010:
        if (ShowMagnitudeDb) {
            MagnitudeInDb = 1;
            ShowMagnitudeVV = 0;
        }
        break;
    case 1041:
        if (ShowMagnitudeVV) {
            MagnitudeInDb = 0;
            ShowMagnitudeDb = 0;
        }
        break;
    case 1011:
        ShowPhaseRad = ShowGroupDelay = 0;
        break;
    case 1017:
        ShowPhaseDeg = ShowGroupDelay = 0;
        break;
    case 1012:
        ShowPhaseDeg = ShowPhaseRad = 0;
        break;
    default:
        break;
    }
    UpdateData(false);
    plot_->update();
    markModified();
}

void TazoView::onSmallSignal()
{
    UpdateData(true);
    // Unticking the box brings back "4.00"; ticking it leaves the text empty, which validation
    // accepts.
    MaxInputText = design.SmallSignal ? "" : strFormat("%3.2f", 4.0);
    UpdateData(false);
    markModified();
    if (AutoResend)
        SendData();
}

void TazoView::onMaxInputDone()
{
    UpdateData(true);
    design.MaxInputVoltage = scanOr(MaxInputText, design.MaxInputVoltage);
    design.SmallSignal = 0;
    UpdateData(false);
    markModified();
    if (AutoResend)
        SendData();
}

void TazoView::SetDecades(int decades)
{
    design.Decades = decades;
    // The decades change the axis and not the inputs, so the texts are not parsed again. In the
    // error state the new count is just stored for a later recompute.
    if (!ParameterError) {
        afterRecompute(Recompute(design));
        plot_->update();
    }
}

void TazoView::NewDesign()
{
    SetDefaults();
    // The list, the flag and the two buttons form one state and are reset together. The conflict
    // flag was already dropped by SetDefaults, without which validation would skip the range
    // checks.
    ErrorList.clear();
    ParameterError = 0;
    sendButton_->setEnabled(true);
    listButton_->setEnabled(true);
    for (int t : {HighPass, BandPass, BandStop})
        typeButtons_[t]->setEnabled(true);
    UpdateData(false);
    ParseAndValidateInputs();
    EnableFrequencyFields();
    DocumentPath.clear();
    DocumentTitle.clear();
}

void TazoView::SendData()
{
    // The disabled button alone is not enough, since AutoResend calls this method directly.
    if (ParameterError)
        return;
    design.ParameterError = ParameterError;
    SendDesignToDesigner(designerLink_, design, TargetChip, ExistingDesignWarning != 0, this);
}

void TazoView::ListCams()
{
    if (ParameterError)
        return;
    bool warning = false;
    std::string text = BuildCamSummary(design, warning);
    CamParameterWarning = warning;
    RunCamListDialog(this, text);
}

// ---- plot

std::pair<int, int> TazoView::DrawPlotFrame(GrafUtil& g, bool printing, int phaseMax, int phaseMin,
                                            double gdPeak)
{
    // Draws axes, labels, grid and template in sheet units and returns the number of grid rows and
    // the pen width for the curves. GridUnit and the template positions stay behind in members, so
    // this must run before curves are placed or lines are dragged.
    const COLORREF white = gdi::RGB(255, 255, 255), grey = gdi::RGB(128, 128, 128),
                   silver = gdi::RGB(192, 192, 192), green = gdi::RGB(0, 255, 0),
                   yellow = gdi::RGB(255, 255, 0), red = gdi::RGB(255, 0, 0), cyan = gdi::RGB(0, 255, 255);
    const FilterDesign& d = design;
    const double L = d.PlotLeft, R = d.PlotRight, T = d.PlotTop, B = d.PlotBottom;
    int screenWidth = g_screenWidthForPens > 0 ? g_screenWidthForPens : g.GetScreenSize().width();
    // Printing, or a screen at least 1025 wide, gets pens of width 2; a 1024 screen gets 1. A
    // positive g_screenWidthForPens stands in for the real screen width.
    int penWidth = printing || screenWidth >= 1025 ? 2 : 1;

    g.SetPen(white, 1, gdi::PS_SOLID);
    g.SetBrushColor(gdi::RGB(0, 0, 0));
    // The plot control tells Qt that it paints itself completely, so this rectangle over the whole
    // sheet has to cover the previous picture.
    g.DrawRectLogical(DRect(0, 0, 100, 100), 3);
    g.DrawLineLogical(DPoint(R, B), DPoint(L - 1, B));
    g.DrawLineLogical(DPoint(L, T), DPoint(L, B + 2));

    // TopDecade is the power of ten, in kHz, at the right end of the axis. Going to Hz adds 3 and
    // going to MHz takes 3 off: 0 is labelled as 1000 Hz and 4 as 10 MHz.
    int e = d.TopDecade;
    const char* unit = "kHz";
    if (e <= 0) {
        unit = "Hz";
        e += 3;
    } else if (e > 3) {
        unit = "MHz";
        e -= 3;
    }
    const double dw = d.DecadeWidth;
    g.DrawText(DPoint(R - 10, B + 5), unit, 0.75, 1, false, false);
    // There is one label more than there are decades. With a top of 1 and three decades they read
    // 0.01, 0.1, 1 and 10.
    for (int i = 0; i <= d.Decades; ++i)
        g.DrawText(DPoint(L + i * dw - 1, B + 5), strFormat("%g", std::pow(10.0, e - d.Decades + i)), 0.75, 1,
                   false, false);

    for (int dd = 1; dd <= d.Decades; ++dd) {
        g.SetPen(grey, 1, gdi::PS_SOLID);
        for (int m = 2; m <= 9; ++m) {
            // Inside a decade the lines stand at the logarithms of 2 to 9, so the one for 2 lies
            // 0.301 of a decade width from the left.
            double x = L + (dd - 1 + std::log10(double(m))) * dw;
            g.DrawLineLogical(DPoint(x, T), DPoint(x, B - 0.3));
        }
        g.SetPen(printing ? white : silver, 1, gdi::PS_SOLID);
        g.DrawLineLogical(DPoint(L + dd * dw, T), DPoint(L + dd * dw, B - 0.1));
    }

    // A row is 10 dB, from 10 down to -80, or 0.1 V/V, from 1.2 down to 0. GridUnit is the height
    // of one row; the conversions between level and y count in it, here, for the curves and in the
    // drag code.
    int units;
    g.SetPen(green, 2, gdi::PS_SOLID);
    if (MagnitudeInDb == 1) {
        units = 9;
        GridUnit = (B - T) / 9;
        g.DrawText(DPoint(L - 6, T + 4), "dB", 0.75, 1, false, false);
        const char* labels[10] = {"10", "0", "-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80"};
        for (int k = 0; k <= 9; ++k)
            g.DrawText(DPoint(L - 6, T + k * GridUnit), labels[k], 0.75, 1, false, false);
    } else {
        units = 12;
        GridUnit = (B - T) / 12;
        g.DrawText(DPoint(L - 5, T + 4), "V/V", 0.75, 1, false, false);
        const char* labels[13] = {"1.2", "1.1", "1.0", "0.9", "0.8", "0.7", "0.6",
                                  "0.5", "0.4", "0.3", "0.2", "0.1", "0.0"};
        for (int k = 0; k <= 12; ++k)
            g.DrawText(DPoint(L - 5, T + k * GridUnit), labels[k], 0.75, 1, false, false);
    }

    for (int k = 0; k < units; ++k) {
        g.SetPen(grey, 1, gdi::PS_SOLID);
        for (int i = 1; i <= 4; ++i) {
            double y = T + (k + 0.2 * i) * GridUnit;
            g.DrawLineLogical(DPoint(R, y), DPoint(L + 0.2, y));
        }
        g.SetPen(printing ? white : silver, 1, gdi::PS_SOLID);
        g.DrawLineLogical(DPoint(R, T + k * GridUnit), DPoint(L + 0.1, T + k * GridUnit));
    }

    if (ShowPhaseDeg || ShowPhaseRad) {
        g.SetPen(yellow, 1, gdi::PS_SOLID);
        g.DrawText(DPoint(R + 0.8, T + 3), ShowPhaseDeg ? "Deg" : "Rad", 0.75, 1, false, false);
        // The phase ends are counted in units of 180 degrees. With ends 0 and -4 and 9 rows the
        // step is -0.5, so the labels run 0, -90 and on to -720, or from 0.0PI to -4.0PI. The
        // first one stands a row below the top.
        double step = -double(phaseMax - phaseMin) / (units - 1);
        for (int k = 0; k < units; ++k) {
            double v = phaseMax + k * step;
            std::string t = ShowPhaseDeg ? strFormat("%4.0f", v * 180) : strFormat("%3.1fPI", v);
            g.DrawText(DPoint(R + 0.5, T + (k + 1) * GridUnit), t, 0.75, 1, false, false);
        }
    } else if (ShowGroupDelay) {
        g.SetPen(white, 1, gdi::PS_SOLID);
        g.DrawText(DPoint(R + 0.5, T + 3), " ms", 0.75, 1, false, false);
        double v = std::fabs(gdPeak);
        for (int k = 0; k <= units; ++k) {
            g.DrawText(DPoint(R + 0.5, T + k * GridUnit), strFormat("%3.2f", v), 0.75, 1, false, false);
            v -= std::fabs(gdPeak) / units;
            // Repeated subtraction can end a hair below zero, which would be printed as -0.00.
            if (v < 0)
                v = 0;
        }
    }

    // The template of the asked response, from the texts (for high-pass the typed values stand in the high
    // boxes).
    if (MagnitudeInDb == 1) {
        double G = scanOr(GainText, 0), Ap = scanOr(RippleText, 0), As = scanOr(AttenuationText, 0);
        // 10 dB lies at the top and each 10 dB less is a row further down. With gain 0, ripple 3
        // and attenuation 30 the three lines lie 1, 1.3 and 4 rows below the top.
        TemplateGainY = T + (1 - G / 10) * GridUnit;
        TemplateRippleY = T + (1 - (G - Ap) / 10) * GridUnit;
        TemplateStopY = T + (1 - (G - As) / 10) * GridUnit;
    } else {
        double g0 = std::pow(10.0, d.PassbandGain / 20), r = std::pow(10.0, -d.PassbandRipple / 20),
               a = std::pow(10.0, -d.StopbandAttenuation / 20);
        // 1.2 V/V is the top, so 1.0 lies two rows down and 0 twelve. A passband edge at -3 dB,
        // about 0.708 V/V, comes to 4.92 rows.
        auto vv = [&](double v) { return ((1 - v) * 10 + 2) * GridUnit + T; };
        TemplateGainY = vv(g0);
        TemplateRippleY = vv(r * g0);
        TemplateStopY = vv(a * g0);
    }
    // Levels beyond the scale rest on its border: a gain of 10 dB is 3.16 V/V, well above the top
    // of 1.2.
    for (double* y : {&TemplateGainY, &TemplateRippleY, &TemplateStopY})
        clamp(*y, B, T);
    // Places a typed kHz value on the logarithmic axis: 1 kHz lies DecadeOffset + 1 decades from
    // the left edge and 10 kHz one decade further. Zero, negative and infinite values have no
    // usable logarithm, so they give the left edge and false.
    auto edgeX = [&](const std::string& text, double& x) {
        double f = 0;
        bool ok = scanFloat(text, f) && f > 0 && std::isfinite(f);
        x = ok ? (std::log10(f) + d.DecadeOffset + 1) * dw + L : L;
        clamp(x, R, L);
        return ok;
    };
    bool okSL = edgeX(StopLowText, TemplateStopLowX), okCL = edgeX(CornerLowText, TemplateCornerLowX),
         okSH = edgeX(StopHighText, TemplateStopHighX), okCH = edgeX(CornerHighText, TemplateCornerHighX);
    const double yG = TemplateGainY, yR = TemplateRippleY, yS = TemplateStopY;
    const double xSL = TemplateStopLowX, xCL = TemplateCornerLowX, xSH = TemplateStopHighX,
                 xCH = TemplateCornerHighX;
    auto poly = [&](COLORREF colour, std::initializer_list<DPoint> points) {
        g.SetPen(colour, penWidth, gdi::PS_SOLID);
        bool first = true;
        for (const DPoint& p : points) {
            if (first)
                g.MoveToLogical(p);
            else
                g.LineToLogical(p);
            first = false;
        }
    };
    // A text that is not a number leaves its template line out.
    switch (d.FilterType) {
    // Red follows the gain level up to the stop edge and the stop level beyond it; cyan follows
    // the ripple level to the corner and then drops to the bottom. The asked response runs between
    // the two. The other types mirror or combine this pattern.
    case LowPass:
        if (okSL)
            poly(red, {DPoint(L + 0.2, yG), DPoint(xSL, yG), DPoint(xSL, yS), DPoint(R, yS)});
        if (okCL)
            poly(cyan, {DPoint(L + 0.2, yR), DPoint(xCL, yR), DPoint(xCL, B)});
        break;
    case HighPass:
        if (okSH)
            poly(red, {DPoint(R, yG), DPoint(xSH, yG), DPoint(xSH, yS), DPoint(L, yS)});
        if (okCH)
            poly(cyan, {DPoint(R, yR), DPoint(xCH, yR), DPoint(xCH, B)});
        break;
    case BandPass:
        if (okSL && okSH)
            poly(red, {DPoint(R, yS), DPoint(xSH, yS), DPoint(xSH, yG), DPoint(xSL, yG), DPoint(xSL, yS),
                       DPoint(L, yS)});
        if (okCL && okCH)
            poly(cyan, {DPoint(xCH, B), DPoint(xCH, yR), DPoint(xCL, yR), DPoint(xCL, B)});
        break;
    case BandStop:
        if (okSL && okSH)
            poly(red, {DPoint(L, yG), DPoint(xSL, yG), DPoint(xSL, yS), DPoint(xSH, yS), DPoint(xSH, yG),
                       DPoint(R, yG)});
        // The two passbands are separate lines, so one unreadable corner leaves the other
        // standing, whereas the red line needs both stop texts.
        if (okCL)
            poly(cyan, {DPoint(L, yR), DPoint(xCL, yR), DPoint(xCL, B)});
        if (okCH)
            poly(cyan, {DPoint(R, yR), DPoint(xCH, yR), DPoint(xCH, B)});
        break;
    }
    return {units, penWidth};
}

// Does the whole pass of a paint. Recompute renews the design, DrawPlotFrame then fixes the row
// height, and after that the curves can be placed. With a parameter error, or without curves, the
// frame is all that is drawn.
void TazoView::RecomputeAndPlot(GrafUtil& g, bool printing)
{
    // The right-hand labels show the ends of the preceding recomputation.
    int phaseMax = design.Response.PhaseMaxUnits, phaseMin = design.Response.PhaseMinUnits;
    double gdPeak = design.Response.GroupDelayPeak;
    design.ParameterError = ParameterError;
    RecomputeResult r = Recompute(design);
    auto [units, penWidth] = DrawPlotFrame(g, printing, phaseMax, phaseMin, gdPeak);
    afterRecompute(r);
    if (ParameterError || !r.curves)
        return;
    const FrequencyResponse& resp = design.Response;
    const double T = design.PlotTop, B = design.PlotBottom;
    // The curves end at this index, inclusive. With fewer than four points it is negative and the
    // loop does not run.
    int last = resp.PointCount - 4;
    auto curve = [&](COLORREF colour, auto yOf) {
        g.SetPen(colour, penWidth, gdi::PS_SOLID);
        for (int i = 0; i <= last; ++i) {
            DPoint p(resp.XPosition[i], yOf(i));
            if (i == 0)
                g.MoveToLogical(p);
            else
                g.LineToLogical(p);
        }
    };
    if ((ShowMagnitudeDb || ShowMagnitudeVV) && !resp.MagnitudeDb.empty())
        curve(gdi::RGB(0, 255, 0), [&](int i) {
            // The same scale as for the template levels, so curve and template can be compared
            // directly: 0 dB one row down, or 1.0 V/V two rows down.
            double y = MagnitudeInDb == 1 ? (1 - resp.MagnitudeDb[i] / 10) * GridUnit + T
                                          : ((1 - resp.MagnitudeVV[i]) * 10 + 2) * GridUnit + T;
            clamp(y, B, T);
            return y;
        });
    if ((ShowPhaseDeg || ShowPhaseRad) && !resp.Phase.empty()) {
        // The factor is negative, since y grows downwards. For ends 0 and -4 and 9 rows it is 8
        // rows per -720 degrees, so -360 lands 4 rows below the first label, at row 5, beside its
        // own label.
        double rr = (units - 1) * GridUnit / ((resp.PhaseMinUnits - resp.PhaseMaxUnits) * 180.0);
        curve(gdi::RGB(255, 255, 0),
              [&](int i) { return (resp.Phase[i] - 180.0 * resp.PhaseMaxUnits) * rr + T + GridUnit; });
    }
    if (ShowGroupDelay && !resp.GroupDelay.empty())
        curve(gdi::RGB(0, 0, 255), [&](int i) {
            // Dividing by the peak puts the peak at the top and zero at the bottom. A negative
            // delay with a negative peak also plots upwards.
            double y = B - (resp.GroupDelay[i] / resp.GroupDelayPeak) * units * GridUnit;
            clamp(y, B, T);
            return y;
        });
}

// ---- readout and dragging

void TazoView::mouseMoveEvent(QMouseEvent* e)
{
    // Over the form but off the plot: no readout.
    ShowCursorReadout(QPoint(), e->buttons(), false);
    QWidget::mouseMoveEvent(e);
}

void TazoView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLeftButtonUp();
    QWidget::mouseReleaseEvent(e);
}

void TazoView::OnLeftButtonUp()
{
    MouseDown = 0;
    DragMode = 0;
    // The moves of a drag have already stored their values and marked the document; this pass is
    // what lets AutoResend send the result.
    OnParameterChanged();
}

void TazoView::ShowCursorReadout(QPoint pixel, Qt::MouseButtons buttons, bool insidePlot)
{
    std::string status;
    const FilterDesign& d = design;
    const FrequencyResponse& r = d.Response;
    double x = 0, y = 0;
    bool over = false;
    if (insidePlot && plot_->width() > 0 && plot_->height() > 0) {
        // Pixels become sheet units from 0 to 100: in a plot 560 pixels wide, pixel 280 is at 50.
        // The template positions use the same units.
        x = pixel.x() * 100.0 / plot_->width();
        y = pixel.y() * 100.0 / plot_->height();
        over = x >= d.PlotLeft && x <= d.PlotRight + 2 && y >= d.PlotTop && y <= d.PlotBottom;
    }
    if (over) {
        plot_->setCursor(Qt::CrossCursor);
        int k = -1;
        if (!r.XPosition.empty() && r.PointCount > 0) {
            // Looks for the last point not to the right of the pointer. With points at 20, 21 and
            // 22 and the pointer at 21.4, the first one beyond it is number 2, so k is 1. A
            // pointer left of the first point gives 0.
            k = r.PointCount;
            for (int i = 0; i <= r.PointCount; ++i)
                if (r.XPosition[i] > x) {
                    k = std::max(0, i - 1);
                    break;
                }
            MouseDown = buttons == Qt::LeftButton ? 1 : 0;
            DragFrequencyMarker(buttons, x, y - d.PlotTop, k, pixel);
        }
        // Tested after the drag, which can itself raise or clear the error. r refers to the live
        // response, so the readout shows the values recomputed by that drag.
        if (!ParameterError && k >= 0)
            status = strFormat("Frequency = %6.3g Khz", r.Frequency[k] * 0.001) +
                     strFormat("   Magnitude = %6.3f dB", r.MagnitudeDb[k]) +
                     strFormat("  %6.3f V/V", r.MagnitudeVV[k]) +
                     strFormat("  Phase = %6.3f Deg", r.Phase[k]) +
                     strFormat("  Group Delay = %6.3f mSec", -r.GroupDelay[k]);
    } else {
        plot_->setCursor(Qt::ArrowCursor);
    }
    // Off the plot or in the error state an empty text is passed, replacing the last readout.
    if (doc_)
        doc_->SetStatusText(status);
}

// Moves one line of the template. The numbers are 1 for ripple, 2 for gain, 3 for the stop level,
// 4 and 5 for the low and high corner, 6 and 7 for the low and high stop. From 4 up the line is
// vertical and changes a frequency. yr counts from the top of the plot, not of the sheet.
void TazoView::DragFrequencyMarker(Qt::MouseButtons buttons, double x, double yr, int k, QPoint pixel)
{
    const FilterDesign& d = design;
    // The whole button set is compared, so left held together with right does not drag.
    bool leftDown = buttons == Qt::LeftButton;
    if (!leftDown)
        DragMode = 0;
    // A drag in progress keeps its line, so a fast pointer neither loses it nor catches another.
    // Without a button the search below serves to pick the cursor shape.
    int line = leftDown ? DragMode : 0;
    if (!line) {
        // Vertical lines are tried before the levels and so win where they cross. Lines that the
        // filter type does not use cannot be caught, although their positions are set.
        if (d.FilterType != HighPass) {
            if (std::fabs(x - TemplateCornerLowX) < 1.0)
                line = 4;
            else if (std::fabs(x - TemplateStopLowX) < 1.5)
                line = 6;
        }
        if (!line && d.FilterType != LowPass) {
            if (std::fabs(x - TemplateCornerHighX) < 1.5)
                line = 5;
            else if (std::fabs(x - TemplateStopHighX) < 1.5)
                line = 7;
        }
        if (!line) {
            double yy = yr + d.PlotTop;
            if (std::fabs(yy - TemplateStopY) < 1.5)
                line = 3;
            else if (std::fabs(yy - TemplateRippleY) < 1.5)
                line = 1;
            else if (std::fabs(yy - TemplateGainY) < 1.5)
                line = 2;
        }
    }
    if (line >= 4)
        plot_->setCursor(Qt::SizeHorCursor);
    else if (line >= 1)
        plot_->setCursor(Qt::SizeVerCursor);
    if (!leftDown || !line)
        return;

    int id = 0;
    if (line >= 4) {
        // The new frequency is that of the computed point under the pointer, turned from Hz into
        // kHz, so a drag moves in steps of the response points. The limits are those of the range
        // check.
        double value = d.Response.Frequency[k] / 1000;
        clamp(value, 4000, 0.00001);
        if (line != 4 && d.TopDecade != FollowedTopDecade) {
            // The axis moved a decade: bring the pointer back onto the line.
            double lineX = line == 6 ? TemplateStopLowX : line == 5 ? TemplateCornerHighX : TemplateStopHighX;
            // Once TopDecade has changed, the old pixel means another frequency. The pointer is
            // therefore put at the new place of the line, 1 percent further in the direction of
            // the change, and this move sets no value. The next one catches the line again, as 1
            // percent of a position up to 100 lies within the tolerance of 1.5.
            double target = lineX * (FollowedTopDecade < d.TopDecade ? 1.01 : 0.99);
            QPoint device(int(std::lround(target * plot_->width() / 100.0)), pixel.y());
            QCursor::setPos(plot_->mapToGlobal(device));
            FollowedTopDecade = d.TopDecade;
            DragMode = 0;
            return;
        }
        id = line == 4 ? 1038 : line == 5 ? 1040 : line == 6 ? 1036 : 1032;
        // Three significant digits are kept: 1234.5 becomes "1.23e+03", which scanFloat reads back
        // as 1230.
        textOf(id) = strFormat("%.3g", value);
    } else {
        double G = scanOr(GainText, 0), u = GridUnit, value;
        bool db = MagnitudeInDb == 1;
        // The quotient is a number of rows of 0.1 V/V each. Ten rows make 1.0 V/V, or 0 dB; five
        // make 0.5 V/V, or -6.02 dB.
        double vvLevel = 20 * std::log10((d.PlotBottom - yr - 2) / u * 0.1);
        if (line == 2) {
            // Undoes the template formula: a pointer two rows below the top gives -10 dB.
            value = db ? -10 * (yr - u) / u : vvLevel;
            clamp(value, 10, -10);
            id = 1019;
        } else {
            // Ripple and attenuation are distances below the gain. With gain 0, a pointer four
            // rows below the top gives 30.
            value = db ? G + 10 * (yr - u) / u : G - vvLevel;
            if (line == 3) {
                clamp(value, 80, 5);
                id = 1021;
            } else {
                if (value > 9.99)
                    value = 9.99;
                if (value < 0.01)
                    value = 0.011;
                id = 1016;
            }
        }
        textOf(id) = strFormat("%.3g", value);
    }
    // The new text has to reach its control first, because validation begins by reading the
    // controls and would bring the old text back.
    UpdateData(false);
    inValidation_ = true;
    ParseAndValidateInputs();
    inValidation_ = false;
    markModified();
    // Set here without a paint, so that the change handler run at the release of the button can
    // resend the dragged design.
    RedrawnSinceChange = 1;
    DragMode = line;
}
