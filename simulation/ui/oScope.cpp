/*
 * Draws a four-channel oscilloscope into an off-screen image and shows it in a dialog with
 * controls for scale, position, time base and a measuring cursor. oScope holds the state and works
 * without a window, which is built when first asked for. The window's controls call oScope's
 * setters; these redraw the image, refresh the readouts and write the accepted values back into
 * the fields. Sizes follow from the image in layoutDisplay, after which applyVerticalScale and
 * applyTimeBase hand the scales to the traces that Paint draws. Times are held in milliseconds.
 */
#include "simulation/ui/oScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/GrafUtil.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"

namespace {

// One step of a scale: the text shown in the readout and the number calculated with. The number is
// in volts in kVolts and in milliseconds in kTimes.
struct Row
{
    const char* text;
    double value;
};

const Row kVolts[oScope::kVoltsRows] = {
    {"  1 mV", 0.001}, {"  2 mV", 0.002}, {"  5 mV", 0.005}, {" 10 mV", 0.01},
    {" 20 mV", 0.02},  {" 50 mV", 0.05},  {"100 mV", 0.1},   {"200 mV", 0.2},
    {"500 mV ", 0.5},  {"1.0 V ", 1.0},   {"2.0 V ", 2.0},   {"5.0 V ", 5.0},
};

// Must stay in ascending order, because applyTimeBase takes the first row that is large enough.
// The micro sign is the single byte B5, so these texts have to pass through shownText before Qt
// shows them.
const Row kTimes[oScope::kTimeRows] = {
    {" 10 ns", 0.00001},  {" 20 ns", 0.00002}, {" 50 ns", 0.00005},  {"100 ns", 0.0001},
    {"200 ns", 0.0002},   {"500 ns", 0.0005},  {"  1 \xB5s", 0.001}, {"  2 \xB5s", 0.002},
    {"  5 \xB5s", 0.005}, {" 10 \xB5s", 0.01}, {" 20 \xB5s", 0.02},  {" 50 \xB5s", 0.05},
    {"100 \xB5s", 0.1},   {"200 \xB5s", 0.2},  {"500 \xB5s", 0.5},   {"1.0 ms", 1},
    {"2.0 ms", 2},        {"5.0 ms", 5},       {" 10 ms", 10},       {" 20 ms", 20},
    {" 50 ms", 50},       {"100 ms", 100},     {"200 ms", 200},      {"500 ms ", 500},
    {"1.0 s ", 1000},     {"2.0 s ", 2000},    {"5.0 s ", 5000},     {"10.0 s", 10000},
    {"20.0 s", 20000},    {"50.0 s", 50000},
};

// Indexed by channel number 1 to 4; entry 0 is the fallback for an invalid channel. The mouse code
// recognises a trace by these colours, so they must stay clearly different from each other and
// from the grid.
constexpr COLORREF kColors[5] = {0xFFFFFF, 0xFF00FF, 0x33FF33, 0xFFFF66, 0x33FFFF};

// Every scope whose window must go before the application object does.
std::vector<oScope*>& liveScopes()
{
    // Never destroyed: a scope may be destroyed by the exit sequence, after static destructors ran.
    static auto* scopes = new std::vector<oScope*>;
    return *scopes;
}

// Converts the single-byte texts of the tables and of FormatTime to Unicode; the micro sign would
// be lost if they were taken as UTF-8.
QString shownText(const std::string& text)
{
    return vemo::fromCp1252(text);
}

QString colorSheet(COLORREF c)
{
    return QString("QLineEdit { background: black; color: %1; border: 1px solid #404040; }")
        .arg(gdi::toQColor(c).name());
}

// Up and down arrows in place of an up-down control.
class ArrowSpin : public QWidget
{
public:
    // The owner sets the range and the changed callback after construction. Until then the range
    // is 0 to 0 and a click does nothing.
    ArrowSpin(bool horizontal, QWidget* parent) : QWidget(parent)
    {
        auto* box = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                               : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto* less = new QToolButton(this);
        auto* more = new QToolButton(this);
        less->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        more->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        for (QToolButton* b : {less, more}) {
            // A held arrow keeps clicking. Each repeat steps on from the value that the previous
            // one had written back.
            b->setAutoRepeat(true);
            b->setFixedSize(16, horizontal ? 18 : 10);
        }
        if (horizontal) {
            box->addWidget(less);
            box->addWidget(more);
        } else {
            box->addWidget(more);
            box->addWidget(less);
        }
        connect(less, &QToolButton::clicked, this, [this] { step(-1); });
        connect(more, &QToolButton::clicked, this, [this] { step(+1); });
    }
    std::function<void(int)> changed;
    int value = 0, minimum = 0, maximum = 0;

private:
    // Reports the wanted value but does not store it: the scope decides, and writeFields puts the
    // accepted value back into this control. At a limit nothing is reported, for example value 0
    // with minimum 0 and a step of -1 clamps to 0 again.
    void step(int d)
    {
        const int v = std::clamp(value + d, minimum, maximum);
        if (v != value && changed)
            changed(v);
    }
};

// The channel buttons: a toggle with a sticky checked state whose picture follows the mouse.
class ChannelButton : public QAbstractButton
{
public:
    ChannelButton(int channel, QWidget* parent) : QAbstractButton(parent), myChannel(channel)
    {
        setText(QString("CH%1").arg(channel));
        setFixedSize(40, 22);
        setMouseTracking(true);
    }
    // Set by writeFields from the scope's state. A click does not change it directly, so the
    // button cannot disagree with the scope.
    void setSticky(bool on)
    {
        mySticky = on;
        update();
    }

protected:
    // The frame colour depends on underMouse(), so entering and leaving both need a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = gdi::toQColor(kColors[myChannel]);
        const bool over = underMouse() && isEnabled();
        // checked: filled in the trace colour; the mouse over it lightens the frame
        p.fillRect(rect(), mySticky ? c : QColor(Qt::black));
        p.setPen(QPen(over ? QColor(Qt::white) : QColor(96, 96, 96), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
        p.setPen(!isEnabled() ? QColor(80, 80, 80) : (mySticky ? QColor(Qt::black) : c));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int myChannel;
    bool mySticky = false;
};

} // namespace

// ---------------------------------------------------------------- the window

class oScope::Window : public QDialog
{
public:
    // Shows the scope's image and passes mouse events on in image coordinates. The image is drawn
    // at the origin without scaling, so widget and image pixels match once ResizeDisplay has run.
    class Display : public QWidget
    {
    public:
        Display(oScope& scope, QWidget* parent) : QWidget(parent), myScope(scope)
        {
            // Moves must arrive with no button held too; OnDisplayMouseMove uses them to change
            // the pointer over a trace.
            setMouseTracking(true);
            setMinimumSize(200, 120);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // The image covers the whole widget, so Qt need not clear the background before each
            // paint.
            setAttribute(Qt::WA_OpaquePaintEvent);
        }
        QSize sizeHint() const override { return QSize(kDefaultDisplayWidth, kDefaultDisplayHeight); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.drawImage(0, 0, myScope.GetDisplayImage());
        }
        void resizeEvent(QResizeEvent*) override { myScope.ResizeDisplay(width(), height()); }
        void mousePressEvent(QMouseEvent* e) override
        {
            if (e->button() == Qt::LeftButton)
                myScope.OnDisplayMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
            followCursor();
        }
        void mouseMoveEvent(QMouseEvent* e) override
        {
            myScope.OnDisplayMouseMove(e->position().toPoint().x(), e->position().toPoint().y(),
                                       e->buttons() & Qt::LeftButton);
            followCursor();
        }
        void mouseReleaseEvent(QMouseEvent* e) override
        {
            if (e->button() == Qt::LeftButton)
                myScope.OnDisplayMouseUp();
            followCursor();
        }

    private:
        // Called after each mouse event, since the scope only records a pointer id. 1014 gives the
        // cross, 1015 the vertical size pointer and any other id the default. The last id is kept
        // so that the pointer is set only on a change.
        void followCursor()
        {
            const int id = myScope.GetDisplayCursorId();
            if (id == myShown)
                return;
            myShown = id;
            if (id == 1014)
                setCursor(Qt::CrossCursor);
            else if (id == 1015)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
        oScope& myScope;
        int myShown = 0;
    };

    // Builds the controls and connects them to the scope. It fills in no values; ensureWindow
    // calls writeFields once the window is complete.
    explicit Window(oScope& scope) : QDialog(nullptr, Qt::Tool), myScope(scope)
    {
        setObjectName("oScope");
        setWindowTitle("Oscilloscope");
        setProperty("helpContext", kHelpContext);
        setSizeGripEnabled(true);
        auto* grid = new QGridLayout(this);
        display = new Display(scope, this);
        grid->addWidget(display, 0, 0, 1, 1);
        grid->setColumnStretch(0, 1);
        grid->setRowStretch(0, 1);

        QFont readout = font();
        readout.setWeight(QFont::Black);
        // Wide enough for the longest time text, " 499.000 ms", and its frame.
        const int readoutWidth =
            std::max(84, QFontMetrics(readout).horizontalAdvance(QStringLiteral(" 888.888 ms")) + 14);
        auto makeReadout = [&](COLORREF c) {
            auto* e = new QLineEdit(this);
            e->setReadOnly(true);
            e->setFont(readout);
            e->setFixedWidth(readoutWidth);
            e->setFocusPolicy(Qt::NoFocus);
            e->setStyleSheet(colorSheet(c));
            return e;
        };

        auto* right = new QGridLayout;
        gridBox = new QCheckBox("Grid", this);
        cursorBox = new QCheckBox("Cursor", this);
        right->addWidget(gridBox, 0, 0);
        right->addWidget(cursorBox, 0, 1);
        right->addWidget(new QLabel("Display Data", this), 1, 0);
        right->addWidget(new QLabel("Volts Per Division", this), 1, 1, 1, 2);
        right->addWidget(new QLabel("Position", this), 1, 3, 1, 2);
        right->addWidget(new QLabel("Voltage", this), 1, 5);
        for (int n = 1; n <= 4; ++n) {
            const COLORREF c = kColors[n];
            buttons[n] = new ChannelButton(n, this);
            buttons[n]->setEnabled(false);
            voltsEdit[n] = makeReadout(c);
            voltsEdit[n]->setMaxLength(10);
            voltsSpin[n] = new ArrowSpin(false, this);
            // This range is fixed. The maxima of the time and start arrows depend on the recorded
            // length, so writeFields sets them anew each time.
            voltsSpin[n]->maximum = kVoltsRows - 1;
            positionEdit[n] = makeReadout(c);
            positionSpin[n] = new ArrowSpin(false, this);
            // The same limits as the clamp in SetPosition.
            positionSpin[n]->minimum = -999;
            positionSpin[n]->maximum = 999;
            voltageEdit[n] = makeReadout(c);
            right->addWidget(buttons[n], n + 1, 0);
            right->addWidget(voltsEdit[n], n + 1, 1);
            right->addWidget(voltsSpin[n], n + 1, 2);
            right->addWidget(positionEdit[n], n + 1, 3);
            right->addWidget(positionSpin[n], n + 1, 4);
            right->addWidget(voltageEdit[n], n + 1, 5);
            connect(buttons[n], &QAbstractButton::clicked, this, [this, n] { myScope.ToggleChannel(n); });
            voltsSpin[n]->changed = [this, n](int v) { myScope.SetVoltsPerDivisionIndex(n, v); };
            positionSpin[n]->changed = [this, n](int v) { myScope.SetPosition(n, v); };
        }
        right->addWidget(new QLabel("Time Per Division:", this), 6, 0, 1, 2, Qt::AlignRight);
        timeDivEdit = makeReadout(kCursorColor);
        timeDivSpin = new ArrowSpin(false, this);
        right->addWidget(timeDivEdit, 6, 2, 1, 2);
        right->addWidget(timeDivSpin, 6, 4);
        right->addWidget(new QLabel("Time:", this), 7, 0, 1, 2, Qt::AlignRight);
        timeEdit = makeReadout(kCursorColor);
        right->addWidget(timeEdit, 7, 2, 1, 2);
        auto* close = new QPushButton("Close", this);
        close->setDefault(true);
        right->addWidget(close, 7, 5);
        // At the opening size the controls start at the top; as the window grows they keep their
        // distance from the bottom and right edges.
        auto* column = new QVBoxLayout;
        column->addStretch(1);
        column->addLayout(right);
        grid->addLayout(column, 0, 1, 2, 1);

        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel("Start:", this));
        startEdit = makeReadout(kCursorColor);
        bottom->addWidget(startEdit);
        trackBar = new QSlider(Qt::Horizontal, this);
        trackBar->setRange(0, 0);
        bottom->addWidget(trackBar, 1);
        startSpin = new ArrowSpin(true, this);
        bottom->addWidget(startSpin);
        bottom->addWidget(new QLabel("End:", this));
        endEdit = makeReadout(kCursorColor);
        bottom->addWidget(endEdit);
        grid->addLayout(bottom, 1, 0);
        ensurePolished();
        // Height of the left side at its opening size. The difference to the control block becomes
        // fixed space below the controls, so the stretch above them starts at nothing and takes up
        // only later growth.
        const int leftHeight =
            display->sizeHint().height() + grid->verticalSpacing() + bottom->sizeHint().height();
        column->addSpacing(std::max(0, leftHeight - right->sizeHint().height()));

        timeDivSpin->changed = [this](int v) { myScope.SetTimePerDivisionIndex(v); };
        startSpin->changed = [this](int v) { myScope.SetStartOffset(v); };
        // Translates slider actions into the codes of ScrollStartOffset. Listening to actions
        // rather than to value changes keeps the setValue in writeFields from coming back as a
        // user's scroll.
        connect(trackBar, &QSlider::actionTriggered, this, [this](int action) {
            if (myWriting)
                return;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                myScope.ScrollStartOffset(0);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                myScope.ScrollStartOffset(1);
                break;
            case QAbstractSlider::SliderPageStepSub:
                myScope.ScrollStartOffset(2);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                myScope.ScrollStartOffset(3);
                break;
            case QAbstractSlider::SliderMove:
                myScope.ScrollStartOffset(5, trackBar->sliderPosition());
                break;
            case QAbstractSlider::SliderToMinimum:
                myScope.ScrollStartOffset(6);
                break;
            case QAbstractSlider::SliderToMaximum:
                myScope.ScrollStartOffset(7);
                break;
            default:
                break;
            }
            // the slider keeps the scope's value, not its own guess
            QMetaObject::invokeMethod(
                this, [this] { writeFields(); }, Qt::QueuedConnection);
        });
        // Matches the step of ten that ScrollStartOffset makes for codes 2 and 3.
        trackBar->setPageStep(10);
        connect(gridBox, &QCheckBox::toggled, this, [this](bool on) {
            if (!myWriting)
                myScope.SetGridOn(on);
        });
        connect(cursorBox, &QCheckBox::toggled, this, [this](bool on) {
            if (!myWriting)
                myScope.SetCursorOn(on);
        });
        connect(close, &QPushButton::clicked, this, [this] { myScope.Close(1); });
    }

    // The dialog fields from the scope's state.
    void writeFields()
    {
        // setChecked emits toggled when the state differs. Without this flag the handler would
        // call SetGridOn or SetCursorOn in the middle of the update.
        myWriting = true;
        gridBox->setChecked(myScope.IsGridOn());
        cursorBox->setChecked(myScope.IsCursorOn());
        for (int n = 1; n <= 4; ++n) {
            buttons[n]->setEnabled(myScope.IsChannelEnabled(n));
            static_cast<ChannelButton*>(buttons[n])->setSticky(myScope.IsChannelShown(n));
            const bool shown = myScope.IsChannelShown(n);
            for (QWidget* w : {static_cast<QWidget*>(voltsEdit[n]), static_cast<QWidget*>(voltsSpin[n]),
                               static_cast<QWidget*>(positionEdit[n]), static_cast<QWidget*>(positionSpin[n]),
                               static_cast<QWidget*>(voltageEdit[n])})
                w->setEnabled(shown);
            voltsEdit[n]->setText(shownText(myScope.GetVoltsPerDivisionText(n)));
            voltsSpin[n]->value = myScope.GetVoltsPerDivisionIndex(n);
            positionEdit[n]->setText(shownText(myScope.GetPositionText(n)));
            positionSpin[n]->value = myScope.GetPosition(n);
            voltageEdit[n]->setText(shownText(myScope.GetVoltageText(n)));
        }
        timeDivEdit->setText(shownText(myScope.GetTimePerDivisionText()));
        timeDivSpin->value = myScope.GetTimePerDivisionIndex();
        timeDivSpin->maximum = myScope.GetTimePerDivisionMaximum();
        timeEdit->setText(shownText(myScope.GetTimeText()));
        startEdit->setText(shownText(myScope.GetStartText()));
        endEdit->setText(shownText(myScope.GetEndText()));
        // The range goes first, since setValue clamps to the range in force and a larger new
        // offset would otherwise be cut to the old maximum.
        trackBar->setRange(0, myScope.GetStartOffsetMaximum());
        trackBar->setValue(myScope.GetStartOffset());
        startSpin->maximum = myScope.GetStartOffsetMaximum();
        startSpin->value = myScope.GetStartOffset();
        myWriting = false;
    }

    Display* display = nullptr;
    QCheckBox* gridBox = nullptr;
    QCheckBox* cursorBox = nullptr;
    // Five entries so that the channel number is the index; entry 0 stays null and must not be
    // used.
    std::array<QAbstractButton*, 5> buttons{};
    std::array<QLineEdit*, 5> voltsEdit{}, positionEdit{}, voltageEdit{};
    std::array<ArrowSpin*, 5> voltsSpin{}, positionSpin{};
    QLineEdit *timeDivEdit = nullptr, *timeEdit = nullptr, *startEdit = nullptr, *endEdit = nullptr;
    ArrowSpin *timeDivSpin = nullptr, *startSpin = nullptr;
    QSlider* trackBar = nullptr;

protected:
    // Escape arrives here. Code 2 tells it apart from the Close button and the title bar, which
    // both send 1.
    void reject() override { myScope.Close(2); }
    void closeEvent(QCloseEvent* e) override
    {
        // The event is refused so that Qt does not hide the window itself; Close decides whether
        // to hide it or to notify another object.
        e->ignore();
        myScope.Close(1);
    }

private:
    oScope& myScope;
    // True while writeFields runs; the control handlers then ignore signals.
    bool myWriting = false;
};

// ---------------------------------------------------------------- tables and formats

COLORREF oScope::ChannelColor(int n)
{
    return validChannel(n) ? kColors[n] : kColors[0];
}

// This and the three lookups below clamp the index, so an index outside the table gives the first
// or last row.
const char* oScope::VoltsPerDivisionText(int index)
{
    return kVolts[std::clamp(index, 0, kVoltsRows - 1)].text;
}

double oScope::VoltsPerDivision(int index)
{
    return kVolts[std::clamp(index, 0, kVoltsRows - 1)].value;
}

const char* oScope::TimePerDivisionText(int index)
{
    return kTimes[std::clamp(index, 0, kTimeRows - 1)].text;
}

double oScope::TimePerDivision(int index)
{
    return kTimes[std::clamp(index, 0, kTimeRows - 1)].value;
}

// Takes milliseconds and picks the unit by size: 0.25 gives 250.000 µs, 0.5 gives 0.500 ms and 500
// gives 0.500 s. The width of 8 pads short numbers on the left so that the text keeps its length.
std::string oScope::FormatTime(double ms)
{
    if (ms < 0.5)
        return vemo::strFormat("%8.3f \xB5s", ms * 1000.0);
    if (ms < 500.0)
        return vemo::strFormat("%8.3f ms", ms);
    return vemo::strFormat("%8.3f s", ms * 0.001);
}

// ---------------------------------------------------------------- life

oScope::oScope()
{
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace = std::make_unique<oScopeChannel>(0xFFFFFF, 401);
    // Entry 0 belongs to no channel, and the loops from 1 to 4 pass it by; it gets a trace so that
    // the table holds no null pointer.
    myChannels[0].trace = std::make_unique<oScopeChannel>(0xFFFFFF, 401);
    liveScopes().push_back(this);
    // Widgets have to be destroyed before the application object, and a scope may outlive it. The
    // routine is registered once and serves all scopes through liveScopes.
    if (qApp) {
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(&oScope::destroyWindows);
            routineAdded = true;
        }
    }
    // the window's initialisation; the window itself is made when it is first asked for
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace->SetColor(kColors[n]);
    layoutDisplay();
    // Five of the ten divisions, the middle of the display.
    myCursorX = RoundToInt(5.0 * myHGrid);
    myStartTime = 0.0;
    myStartOffset = 0;
    myLastLongest = 0.0;
    myLastTimeIndex = 0;
    myInitialised = true;
    for (int n = 1; n <= 4; ++n)
        applyVerticalScale(n);
    applyTimeBase();
}

// Builds the window on first use and returns null while there is no application object. Callers
// must allow for null. The opening size becomes the minimum, so the controls are never squeezed.
oScope::Window* oScope::ensureWindow() const
{
    if (!myWindow && qApp) {
        auto* self = const_cast<oScope*>(this);
        self->myWindow = std::make_unique<Window>(*self);
        myWindow->resize(myWindow->sizeHint());
        myWindow->writeFields();
        myWindow->setMinimumSize(myWindow->size());
    }
    return myWindow.get();
}

// Leaves the list first, so destroyWindows cannot reach a scope that is being destroyed.
oScope::~oScope()
{
    auto& scopes = liveScopes();
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
    myWindow.reset();
}

// Destroys only the windows. The scopes stay in the list and remain usable, as the other methods
// check myWindow before using it.
void oScope::destroyWindows()
{
    for (oScope* s : liveScopes())
        s->myWindow.reset();
}

QDialog* oScope::GetWindow() const
{
    return ensureWindow();
}

// Asks without creating the window, unlike GetWindow.
bool oScope::IsVisible() const
{
    return myWindow && myWindow->isVisible();
}

bool oScope::IsDisplayVisible() const
{
    return myWindow && myWindow->display && myWindow->display->isVisible();
}

void oScope::displayChanged()
{
    if (myWindow && myWindow->display)
        myWindow->display->update();
}

void oScope::writeFields()
{
    if (myWindow)
        myWindow->writeFields();
}

// Makes a fresh black image and derives all sizes from it. An existing image decides the size,
// then a display widget that has been sized, then the defaults. The grid has ten columns and eight
// rows: 400 by 320 pixels give 40 by 40 per division, and a position step of a tenth of a division
// is 4 pixels.
void oScope::layoutDisplay()
{
    int w = kDefaultDisplayWidth, h = kDefaultDisplayHeight;
    if (myWindow && myWindow->display && myWindow->display->width() > 0 && myWindow->display->height() > 0 &&
        myWindow->display->testAttribute(Qt::WA_Resized)) {
        w = myWindow->display->width();
        h = myWindow->display->height();
    }
    if (!myDisplay.isNull() && myDisplay.width() > 0) {
        w = myDisplay.width();
        h = myDisplay.height();
    }
    myDisplay = QImage(w, h, QImage::Format_RGB32);
    myDisplay.fill(Qt::black);
    myHGrid = RoundToInt(w * 0.1);
    myVGrid = RoundToInt(h * 0.125);
    myCentreY = h * 0.5;
    myCentreX = w * 0.5;
    myPixelsPerStep = myVGrid * 0.1;
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace->SetWidth(w);
    // The new image holds no cursor line. Keeping the old column would make the next XOR draw a
    // line there instead of removing one.
    myDrawnCursorX = -1;
}

// Follows the widget's size. An unchanged size returns early and keeps the picture; an empty one
// is ignored, so the image never gets a zero dimension.
void oScope::ResizeDisplay(int width, int height)
{
    if (!myInitialised || width <= 0 || height <= 0)
        return;
    if (width == myDisplay.width() && height == myDisplay.height())
        return;
    const int oldGrid = myHGrid;
    myDisplay = QImage();
    // Must be in place before layoutDisplay, which reads the wanted size from the existing image.
    myDisplay = QImage(width, height, QImage::Format_RGB32);
    layoutDisplay();
    // Keeps the cursor at the same division: column 200 with a grid of 40 moves to 400 when the
    // grid becomes 80.
    if (oldGrid > 0)
        myCursorX = RoundToInt(double(myCursorX) * myHGrid / oldGrid);
    Refresh();
}

// ---------------------------------------------------------------- feeding

bool oScope::AddSample(int channel, double volts)
{
    // Channel numbers outside 1..4 never index the table.
    if (!validChannel(channel))
        return false;
    return myChannels[channel].trace->AddSample(float(volts));
}

void oScope::ReserveSamples(int channel, std::size_t samples)
{
    if (validChannel(channel))
        myChannels[channel].trace->ReserveSamples(samples);
}

void oScope::ClearAllTraces()
{
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace->Clear();
}

// Takes seconds, while the traces work in milliseconds: 0.001 s is passed on as 1.
void oScope::SetSampleInterval(double seconds)
{
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace->SetSampleInterval(seconds * 1000.0);
}

// ---------------------------------------------------------------- channels

void oScope::EnableChannel(int n)
{
    if (!validChannel(n))
        return;
    myChannels[n].enabled = true;
    myChannels[n].shown = true;
    applyChannelState(n);
}

// Takes the trace off the display before dropping its samples. The last writeFields is needed
// because applyChannelState wrote the fields while the channel still counted as enabled, and was
// not called at all for a hidden one.
void oScope::ClearChannel(int n)
{
    if (!validChannel(n))
        return;
    if (myChannels[n].shown) {
        myChannels[n].shown = false;
        applyChannelState(n);
    }
    myChannels[n].trace->Clear();
    myChannels[n].enabled = false;
    writeFields();
}

void oScope::ToggleChannel(int n)
{
    if (!myInitialised || !validChannel(n) || !myChannels[n].enabled)
        return;
    myChannels[n].shown = !myChannels[n].shown;
    applyChannelState(n);
}

// Draws or erases one trace after its shown flag has changed, without repainting the others.
// UpdateCursorReadouts then renews the voltage texts and the fields.
void oScope::applyChannelState(int n)
{
    if (!myInitialised)
        return;
    Channel& c = myChannels[n];
    if (c.shown) {
        c.trace->Draw(myDisplay, IsDisplayVisible(), true);
    } else {
        c.voltageText.clear();
        c.trace->Erase(myDisplay);
    }
    UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

void oScope::applyVerticalScale(int n)
{
    Channel& c = myChannels[n];
    const double ppv = myVGrid / VoltsPerDivision(c.voltsIndex);
    c.trace->SetVerticalOffset(myCentreY - c.position * myPixelsPerStep);
    c.trace->SetPixelsPerVolt(ppv);
}

// Passes the time scale to the traces and brings the scroll range, start time and texts into line
// with it. It does not draw; callers follow it with redrawTraces or Paint.
void oScope::applyTimeBase()
{
    const double tdiv = TimePerDivision(myTimeIndex);
    myMsPerPixel = myHGrid > 0 ? tdiv / myHGrid : tdiv;
    double longest = 0.0;
    for (int n = 1; n <= 4; ++n) {
        myChannels[n].trace->SetMillisecondsPerPixel(myMsPerPixel);
        longest = std::max(longest, myChannels[n].trace->GetDuration());
    }
    // The limits depend only on the longest trace and the time step. When neither has changed, an
    // offset just set by SetStartOffset is kept as it is.
    if (longest != myLastLongest || myTimeIndex != myLastTimeIndex) {
        myLastLongest = longest;
        myLastTimeIndex = myTimeIndex;
        // Offsets count whole divisions. With 30 ms recorded at 2 ms per division the maximum is
        // 30 / 2 - 1 = 14, which leaves the last division of the recording at the left edge.
        myStartOffsetMax = longest > 0.0 ? std::max(0, RoundToInt(longest / tdiv - 1.0)) : 0;
        // Keeps the start time as near as whole divisions allow: a start of 7 ms at 5 ms per
        // division rounds to offset 1, and the start becomes 5 ms below.
        myStartOffset = std::clamp(RoundToInt(myStartTime / tdiv), 0, myStartOffsetMax);
        const double tenth = longest * 0.1;
        int k = 0;
        if (tenth > 0.00001) {
            // Finds the finest step at which ten divisions hold the whole recording; coarser ones
            // are not offered. For 30 ms a tenth is 3 ms, so the 5 ms row is the limit. A
            // recording too long for the table gets the last row, an empty one row 0.
            k = kTimeRows - 1;
            for (int i = 0; i < kTimeRows; ++i)
                if (kTimes[i].value >= tenth) {
                    k = i;
                    break;
                }
        }
        myTimeIndexMax = k;
    }
    myStartTime = myStartOffset * tdiv;
    myStartText = FormatTime(myStartTime);
    myEndText = FormatTime(myStartTime + 10.0 * tdiv);
    for (int n = 1; n <= 4; ++n)
        myChannels[n].trace->SetStartTime(myStartTime);
    UpdateCursorReadouts(myCursorX, false);
}

// Redraws the shown traces over the existing background. Paint is the costlier way that also
// clears the image and draws the grid.
void oScope::redrawTraces()
{
    const bool visible = IsDisplayVisible();
    for (int n = 1; n <= 4; ++n)
        if (myChannels[n].shown)
            myChannels[n].trace->Draw(myDisplay, visible, true);
    UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

// The scale is stored for a hidden channel too, and takes effect when it is shown again.
void oScope::SetVoltsPerDivisionIndex(int n, int index)
{
    if (!myInitialised || !validChannel(n))
        return;
    myChannels[n].voltsIndex = std::clamp(index, 0, kVoltsRows - 1);
    applyVerticalScale(n);
    if (myChannels[n].shown)
        myChannels[n].trace->Draw(myDisplay, IsDisplayVisible(), true);
    UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

void oScope::SetPosition(int n, int position)
{
    if (!myInitialised || !validChannel(n))
        return;
    myChannels[n].position = std::clamp(position, -999, 999);
    applyVerticalScale(n);
    if (myChannels[n].shown)
        myChannels[n].trace->Draw(myDisplay, IsDisplayVisible(), true);
    UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

// Limited by the maximum that applyTimeBase worked out from the recorded length. applyTimeBase
// then adjusts the start offset to the new step.
void oScope::SetTimePerDivisionIndex(int index)
{
    if (!myInitialised)
        return;
    myTimeIndex = std::clamp(index, 0, myTimeIndexMax);
    applyTimeBase();
    redrawTraces();
}

void oScope::SetStartOffset(int offset)
{
    if (!myInitialised)
        return;
    myStartOffset = std::clamp(offset, 0, myStartOffsetMax);
    // Set before applyTimeBase, which derives the offset from the start time again if the recorded
    // length has changed meanwhile.
    myStartTime = myStartOffset * TimePerDivision(myTimeIndex);
    applyTimeBase();
    redrawTraces();
}

// Codes 0 and 1 move by one division, 2 and 3 by ten, 5 goes to thumb, and 6 and 7 go to the ends;
// any other code is ignored. The result is clamped first, so a scroll at a limit causes no redraw.
void oScope::ScrollStartOffset(int code, int thumb)
{
    int v = myStartOffset;
    switch (code) {
    case 0:
        v -= 1;
        break;
    case 1:
        v += 1;
        break;
    case 2:
        v -= 10;
        break;
    case 3:
        v += 10;
        break;
    case 5:
        v = thumb;
        break;
    case 6:
        v = 0;
        break;
    case 7:
        v = myStartOffsetMax;
        break;
    default:
        return;
    }
    v = std::clamp(v, 0, myStartOffsetMax);
    if (v != myStartOffset)
        SetStartOffset(v);
}

// The grid lies beneath the traces, so switching it needs a full repaint.
void oScope::SetGridOn(bool on)
{
    myGridOn = on;
    Paint();
}

void oScope::SetCursorOn(bool on)
{
    if (!myInitialised)
        return;
    if (on == myCursorOn)
        return;
    // the line drawn last is forgotten; going off it is drawn once more so that it disappears
    if (!on && myDrawnCursorX >= 0)
        xorCursorAt(myDrawnCursorX);
    myDrawnCursorX = -1;
    // Set before UpdateCursorReadouts, which goes by this flag: it draws the line and fills the
    // texts, or clears them.
    myCursorOn = on;
    UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

// ---------------------------------------------------------------- cursor and readouts

std::string oScope::GetVoltsPerDivisionText(int n) const
{
    return VoltsPerDivisionText(GetVoltsPerDivisionIndex(n));
}

std::string oScope::GetPositionText(int n) const
{
    return std::to_string(GetPosition(n));
}

std::string oScope::GetVoltageText(int n) const
{
    return validChannel(n) ? myChannels[n].voltageText : std::string();
}

// Draws the two columns x - 1 and x by XOR. A second call at the same x restores the pixels, so
// the cursor can move without redrawing the traces beneath it.
void oScope::xorCursorAt(int x)
{
    if (myDisplay.isNull())
        return;
    QPainter p(&myDisplay);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(x - 1, 0, 2, myDisplay.height()), gdi::toQColor(kCursorColor));
}

// Removes the old line and draws the new one. If the column has not changed, the two passes cancel
// and the line stays visible.
void oScope::drawCursorLine()
{
    if (myDrawnCursorX >= 0)
        xorCursorAt(myDrawnCursorX);
    xorCursorAt(myCursorX);
    myDrawnCursorX = myCursorX;
}

// Moves the cursor to column x and renews the voltage and time texts; with the cursor off x is
// ignored and the texts are cleared. It changes the image but leaves the repaint of the widget to
// the callers.
void oScope::UpdateCursorReadouts(int x, bool byMouse)
{
    if (myCursorOn) {
        if (byMouse)
            setCursorId(1014);
        myCursorX = x;
        drawCursorLine();
        for (int n = 1; n <= 4; ++n)
            myChannels[n].voltageText =
                myChannels[n].shown ? myChannels[n].trace->GetValueText(x) : std::string();
        // For example column 200 at 0.025 ms per pixel with a start of 10 ms gives 15 ms.
        myTimeText = FormatTime(x * myMsPerPixel + myStartTime);
    } else {
        for (int n = 1; n <= 4; ++n)
            myChannels[n].voltageText.clear();
        myTimeText.clear();
    }
    writeFields();
}

// Only records the id; the display widget reads it after the mouse event and sets the pointer.
void oScope::setCursorId(int id)
{
    myCursorId = id;
}

// ---------------------------------------------------------------- painting

void oScope::Paint()
{
    if (!myInitialised || myDisplay.isNull())
        return;
    myDisplay.fill(Qt::black);
    if (myGridOn) {
        // dotted lines, every other pixel
        const QRgb g = gdi::toQColor(kGridColor).rgb();
        const int w = myDisplay.width(), h = myDisplay.height();
        // A very low image can round the grid to 0, for example 3 rows times 0.125; the loop would
        // then never advance.
        if (myVGrid > 0)
            for (int y = 0; y < h; y += myVGrid) {
                auto* line = reinterpret_cast<QRgb*>(myDisplay.scanLine(y));
                for (int x = 0; x < w; x += 2)
                    line[x] = g;
            }
        if (myHGrid > 0)
            for (int x = 0; x < w; x += myHGrid)
                for (int y = 0; y < h; y += 2)
                    reinterpret_cast<QRgb*>(myDisplay.scanLine(y))[x] = g;
    }
    const bool visible = IsDisplayVisible();
    for (int n = 1; n <= 4; ++n) {
        oScopeChannel& t = *myChannels[n].trace;
        // The image was just cleared, so the traces must not go by what they drew earlier. For the
        // same reason Draw gets false here, while redraws over an existing picture pass true.
        t.ForgetDrawn();
        if (myChannels[n].shown)
            t.Draw(myDisplay, visible, false);
    }
    // The fill removed the line, so there is nothing to XOR away.
    myDrawnCursorX = -1;
    if (myCursorOn)
        UpdateCursorReadouts(myCursorX, false);
    displayChanged();
}

// Recalculates everything before painting, which makes it the call to use after samples have been
// added or the size has changed.
void oScope::Refresh()
{
    if (!myInitialised)
        return;
    for (int n = 1; n <= 4; ++n)
        applyVerticalScale(n);
    applyTimeBase();
    Paint();
}

// ---------------------------------------------------------------- mouse

namespace {
// nearest colours: the display holds only pure colours, so equal within the low bits
bool sameColor(QRgb a, COLORREF b)
{
    const QColor c = gdi::toQColor(b);
    return std::abs(qRed(a) - c.red()) < 8 && std::abs(qGreen(a) - c.green()) < 8 &&
           std::abs(qBlue(a) - c.blue()) < 8;
}
} // namespace

// A press on a pixel in a trace's colour starts dragging that channel; a press elsewhere moves the
// cursor line. If colours could match more than one channel, the lowest number wins.
void oScope::OnDisplayMouseDown(int x, int y)
{
    if (!myInitialised)
        return;
    if (myDisplay.valid(x, y)) {
        const QRgb px = myDisplay.pixel(x, y);
        for (int n = 1; n <= 4; ++n)
            if (sameColor(px, kColors[n])) {
                myDraggedChannel = n;
                setCursorId(1014);
                // The drag is measured from this row and position until the button is released.
                myDragStartY = y;
                myDragStartPosition = myChannels[n].position;
                return;
            }
    }
    UpdateCursorReadouts(x, true);
    displayChanged();
}

// With the left button held it drags the trace picked by the press, or else moves the cursor line.
// With no button held it only chooses the pointer shown over a trace.
void oScope::OnDisplayMouseMove(int x, int y, bool leftDown)
{
    if (!myInitialised)
        return;
    if (leftDown) {
        if (myDraggedChannel) {
            const int n = myDraggedChannel;
            // Upwards is positive: from row 100 to row 80 at 4 pixels a step adds 5 to the
            // starting position. Measuring from the press and not from the last move keeps
            // rounding errors from adding up.
            const int pos = RoundToInt(myPixelsPerStep > 0 ? (myDragStartY - y) / myPixelsPerStep : 0.0) +
                            myDragStartPosition;
            if (pos != myChannels[n].position)
                SetPosition(n, pos);
        } else {
            UpdateCursorReadouts(x, true);
            displayChanged();
        }
        return;
    }
    int id = 0;
    if (myDisplay.valid(x, y)) {
        const QRgb px = myDisplay.pixel(x, y);
        for (int n = 1; n <= 4; ++n)
            if (sameColor(px, kColors[n]))
                id = 1015;
    }
    setCursorId(id);
}

// Ends the drag and restores the default pointer; the next move picks the pointer afresh.
void oScope::OnDisplayMouseUp()
{
    myDraggedChannel = 0;
    setCursorId(0);
}

// ---------------------------------------------------------------- showing

void oScope::Show(const std::string& documentTitle)
{
    if (!ensureWindow())
        return;
    myWindow->setWindowTitle(shownText("Oscilloscope - " + documentTitle));
    myWindow->showNormal();
    // The offscreen platform has no window stack to raise a window in.
    if (QGuiApplication::platformName() != "offscreen") {
        myWindow->raise();
        myWindow->activateWindow();
    }
    Refresh();
}

// Refreshes after hiding too, so the image stays current and the traces are drawn with the display
// reported as not visible.
void oScope::Hide()
{
    if (myWindow)
        myWindow->hide();
    Refresh();
}

// With a notify window set it only posts the code, and the window stays open until the receiver
// acts; Qt owns and deletes the posted event. Without one the window is hidden, not destroyed, and
// Show can bring it back.
void oScope::Close(int how)
{
    if (myNotifyWindow) {
        QCoreApplication::postEvent(myNotifyWindow, new oScopeCloseEvent(how));
        return;
    }
    Hide();
}
