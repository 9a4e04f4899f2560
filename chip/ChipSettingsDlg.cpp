/*
 * Lets the user edit a chip's clock, power, pull-up and PROM settings in a two-page dialog.
 * LoadFromChip copies the chip into plain fields of the pages, and the controls are filled from
 * those fields. Each edit on the clocks page reads the controls back into the fields, recomputes
 * the divisors and frequencies that depend on it, and writes the fields out again, with a flag
 * that stops this from triggering itself. Leaving the clocks page or pressing OK first checks the
 * master clock range. StoreToChip must follow an accepted dialog, as it reads the fields and not
 * the controls.
 */
#include "chip/ChipSettingsDlg.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipTypes.h"
#include "chip/chip.h"
#include "foundation/DecimalText.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

int ClocksPage::outOfRangeCount = 0;

namespace {

// Formats one number, so f must hold a single conversion for a double. The buffer is large enough
// for a finite float with "%f", which takes at most 47 characters; anything beyond 63 would be cut
// off.
std::string fmt(const char* f, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, v);
    return buffer;
}

const char* const kCamNote =
    "CAM parameters should be verified for all marked CAMs whenever any chip settings are changed.";

DownSpinBox* hiddenSpin(QWidget* parent, int max)
{
    return new DownSpinBox(parent, max);
}

QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

// ---- DownSpinBox

DownSpinBox::DownSpinBox(QWidget* parent, int maximum) : QSpinBox(parent)
{
    // Zero is a real setting: it stands for divisor 1 on the system and core clocks and for the
    // first table entry on the chopper.
    setRange(0, maximum);
    // The arrows take the focus and the keys themselves; the text field is never shown.
    lineEdit()->setReadOnly(true);
    lineEdit()->hide();
    setFocusProxy(nullptr);
    // One timer serves all spin boxes and starts at its first use. That is enough, since only
    // differences between two readings are used.
    clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
}

// Later entries override earlier ones, so the list must be ordered by rising afterMs. With the
// chopper's list, 3000 ms gives 1, 4500 ms gives 50 and 7000 ms gives 500. An empty list gives 1.
int DownSpinBox::StepAfter(qint64 heldMs) const
{
    int step = 1;
    for (const Acceleration& a : accelerations)
        if (heldMs >= a.afterMs)
            step = a.step;
    return step;
}

void DownSpinBox::BeginHold()
{
    holdStart = clock ? clock() : 0;
}

void DownSpinBox::stepBy(int steps)
{
    // Without a hold in progress, as with the mouse wheel, the step is 1.
    const int step = holdStart < 0 || !clock ? 1 : StepAfter(clock() - holdStart);
    // The sign is turned round so that the up arrow lowers the value: at 120, an up step after
    // five seconds on the chopper control gives 70. The base class keeps the result within the
    // range.
    QSpinBox::stepBy(-steps * step);
}

QSize DownSpinBox::sizeHint() const
{
    // As wide as the arrows and the frame on both sides of them.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const int height = QSpinBox::sizeHint().height();
    const int probe = 100;
    option.rect = QRect(0, 0, probe, height);
    // The style is asked where it would put the up arrow in a box 100 pixels wide. With the arrow
    // at left 82, top 2 and width 16, both expressions below give 20: the arrow and a frame of 2
    // on each side.
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return QSize(std::max(probe - up.left() + up.top(), up.width() + 2 * up.top()), height);
}

// Mirrors the reversed stepBy: the up arrow works while the value is above the minimum. The base
// rule would disable the up arrow at the maximum, just where it is needed to come back down.
QAbstractSpinBox::StepEnabled DownSpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value() > minimum())
        e |= StepUpEnabled;
    if (value() < maximum())
        e |= StepDownEnabled;
    return e;
}

void DownSpinBox::mousePressEvent(QMouseEvent* e)
{
    // The hold begins before the base class handles the press, because that may step at once and
    // stepBy measures from holdStart.
    BeginHold();
    QSpinBox::mousePressEvent(e);
}

void DownSpinBox::mouseReleaseEvent(QMouseEvent* e)
{
    EndHold();
    QSpinBox::mouseReleaseEvent(e);
}

void DownSpinBox::keyPressEvent(QKeyEvent* e)
{
    // A held key arrives as repeated presses. Restarting the hold on each of them would keep the
    // held time near zero, and the step would not grow.
    if (!e->isAutoRepeat())
        BeginHold();
    QSpinBox::keyPressEvent(e);
}

void DownSpinBox::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat can also send releases while the key is still down; those must not end the hold.
    if (!e->isAutoRepeat())
        EndHold();
    QSpinBox::keyReleaseEvent(e);
}

// ---- ClocksPage

ClocksPage::ClocksPage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Clocks"));
    beep = [] { QApplication::beep(); };
    showMessage = [this](const QString& text) {
        VMMsgBox::Show(vemo::toCp1252(text).c_str(), this, vemo::programTitle().c_str(), MB_OK, false, "");
    };
    auto* layout = new QVBoxLayout(this);
    auto* masterBox = new QGroupBox(QStringLiteral("Master Clock"), this);
    auto* ml = new QHBoxLayout(masterBox);
    ml->addWidget(new QLabel(QStringLiteral("Master Clock Frequency (fc):"), masterBox));
    masterEdit = new QLineEdit(masterBox);
    ml->addWidget(masterEdit);
    ml->addWidget(new QLabel(QStringLiteral("kHz"), masterBox));
    layout->addWidget(masterBox);

    auto* dividers = new QGroupBox(QStringLiteral("Clock Dividers"), this);
    auto* g = new QGridLayout(dividers);
    g->addWidget(new QLabel(QStringLiteral("Chopper Clock:"), dividers), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("fc / "), dividers), 0, 1);
    chopperDivisorEdit = readOnlyEdit(dividers);
    // The chopper control holds an index into the divisor table, not half a divisor like the other
    // controls.
    chopperSpin = hiddenSpin(dividers, chip::kChopperFilled - 1);
    chopperResult = new QLabel(dividers);
    g->addWidget(chopperDivisorEdit, 0, 2);
    g->addWidget(chopperSpin, 0, 3);
    g->addWidget(chopperResult, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Sys Clock (fsys):"), dividers), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("fc / "), dividers), 1, 1);
    systemDivisorEdit = readOnlyEdit(dividers);
    // The value is half the divisor, so 0 to 255 covers divisor 1 and the even divisors 2 to 510.
    systemSpin = hiddenSpin(dividers, 255);
    systemResult = new QLabel(dividers);
    g->addWidget(systemDivisorEdit, 1, 2);
    g->addWidget(systemSpin, 1, 3);
    g->addWidget(systemResult, 1, 4);
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(QStringLiteral("Clock %1:").arg(i), dividers), 2 + i, 0);
        g->addWidget(new QLabel(QStringLiteral("fsys / "), dividers), 2 + i, 1);
        clockDivisorEdit[i] = readOnlyEdit(dividers);
        clockSpin[i] = hiddenSpin(dividers, 255);
        clockResult[i] = new QLabel(dividers);
        g->addWidget(clockDivisorEdit[i], 2 + i, 2);
        g->addWidget(clockSpin[i], 2 + i, 3);
        g->addWidget(clockResult[i], 2 + i, 4);
    }
    // The divisor fields as wide as the largest divisor, the results at least as wide as the largest in
    // range, so that no master clock moves them; the results take what room is left.
    const QFontMetrics fm(font());
    for (QLineEdit* e : {chopperDivisorEdit, systemDivisorEdit, clockDivisorEdit[0], clockDivisorEdit[1],
                         clockDivisorEdit[2], clockDivisorEdit[3]}) {
        QStyleOptionFrame option;
        option.initFrom(e);
        // initFrom fills in just the general widget state, so the frame width has to be set by
        // hand for the style to count it.
        option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
        // The field's text margins, as the line edit counts them.
        const QSize text(fm.horizontalAdvance(QStringLiteral("260100")) + 4, fm.height());
        e->setFixedWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, e).width());
    }
    for (QLabel* l :
         {chopperResult, systemResult, clockResult[0], clockResult[1], clockResult[2], clockResult[3]})
        l->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("40000.00000")));
    g->setColumnStretch(4, 1);
    layout->addWidget(dividers);
    // The index range is long, so holding an arrow moves by 50 entries after four seconds and by
    // 500 after six.
    chopperSpin->SetAccelerations({{0, 1}, {4000, 50}, {6000, 500}});

    auto* outBox = new QGroupBox(QStringLiteral("OUTCLK"), this);
    auto* ol = new QHBoxLayout(outBox);
    ol->addWidget(new QLabel(QStringLiteral("Connect OUTCLK to:"), outBox));
    outclkCombo = new QComboBox(outBox);
    // These texts are also the stored form of the choice. LoadFromChip builds the same strings,
    // and StoreToChip decides by their last character, so the three places must change together.
    for (const char* t : {"None", "Clock 0", "Clock 1", "Clock 2", "Clock 3"})
        outclkCombo->addItem(QString::fromLatin1(t));
    ol->addWidget(outclkCombo);
    layout->addWidget(outBox);
    auto* note = new QGroupBox(QStringLiteral("NOTE"), this);
    auto* nl = new QVBoxLayout(note);
    auto* noteText = new QLabel(QString::fromLatin1(kCamNote), note);
    noteText->setWordWrap(true);
    nl->addWidget(noteText);
    layout->addWidget(note);

    // The new value passed by the signal is ignored, because each handler reads the controls again
    // through DoDataExchange(true).
    for (int i = 0; i < 4; ++i)
        connect(clockSpin[i], &QSpinBox::valueChanged, this, [this, i](int) { OnClockChanged(i); });
    connect(systemSpin, &QSpinBox::valueChanged, this, [this](int) { OnSystemChanged(); });
    connect(chopperSpin, &QSpinBox::valueChanged, this, [this](int) { OnChopperChanged(); });
    // textEdited reports typing but not setText, so writing the field from code does not come back
    // here.
    connect(masterEdit, &QLineEdit::textEdited, this, [this](const QString&) { OnMasterTextChanged(); });
    masterEdit->installEventFilter(this);
}

bool ClocksPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == masterEdit && event->type() == QEvent::FocusOut) {
        // Another window taking the focus (a message box, a menu) leaves the field where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The call runs later from the event loop, when the page may already be deleted or
            // hidden; the guarded pointer and the visibility test cover both cases.
            QPointer<ClocksPage> self(this);
            // Checked once the focus has settled, so that a message box does not interrupt its move.
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->isVisible())
                        self->OnMasterKillFocus();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves values one way for the whole page. While it runs, exchanging is set, because setValue
// emits valueChanged and a handler would otherwise read back controls that are half updated.
void ClocksPage::DoDataExchange(bool save)
{
    exchanging = true;
    if (save) {
        masterText = masterEdit->text().toStdString();
        for (int i = 0; i < 4; ++i)
            clockHalf[i] = clockSpin[i]->value();
        systemHalf = systemSpin->value();
        chopperIndex = chopperSpin->value();
        outclkText = outclkCombo->currentText().toStdString();
    } else {
        // Setting the same text again would move the cursor to the end while the user is typing in
        // the middle of the number.
        if (masterEdit->text().toStdString() != masterText)
            masterEdit->setText(QString::fromStdString(masterText));
        for (int i = 0; i < 4; ++i) {
            clockSpin[i]->setValue(clockHalf[i]);
            clockDivisorEdit[i]->setText(QString::number(clockDivisor[i]));
            clockResult[i]->setText(QString::fromStdString(clockResultText[i]));
        }
        systemSpin->setValue(systemHalf);
        systemDivisorEdit->setText(QString::number(systemDivisor));
        systemResult->setText(QString::fromStdString(systemResultText));
        chopperSpin->setValue(chopperIndex);
        chopperDivisorEdit->setText(QString::number(chopperDivisor));
        chopperResult->setText(QString::fromStdString(chopperResultText));
        const int o = outclkCombo->findText(QString::fromStdString(outclkText));
        // A text that is not in the list selects "None".
        outclkCombo->setCurrentIndex(o < 0 ? 0 : o);
    }
    exchanging = false;
}

// Expects masterText and non-zero divisors to be set already, since it divides by them. It derives
// the spin positions and result texts, then fills the controls.
void ClocksPage::OnInitDialog()
{
    initialised = false;
    parseMaster();
    for (int i = 0; i < 4; ++i)
        clockHalf[i] = clockDivisor[i] / 2;
    // A divisor that is not in the table leaves the index at 0.
    chopperIndex = 0;
    // The index of the chopper divisor in the table.
    const auto& table = chip::ChopperDivisorTable();
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].divisor == chopperDivisor) {
            chopperIndex = int(k);
            break;
        }
    systemHalf = systemDivisor / 2;
    // Has to come before the loop, as the core clocks are divided from the system clock. With a
    // master clock of 20000, system divisor 2 and clock divisor 4, this gives 10000 and the text
    // "2500.000".
    systemClock = masterClock / float(systemDivisor);
    for (int i = 0; i < 4; ++i)
        clockResultText[i] = fmt("%1.3f", systemClock / float(clockDivisor[i]));
    chopperResultText = fmt("%1.5f", masterClock / float(chopperDivisor));
    systemResultText = fmt("%1.3f", masterClock / float(systemDivisor));
    DoDataExchange(false);
    colourMaster();
    initialised = true;
}

void ClocksPage::parseMaster()
{
    double v = 0.0;
    // A text that does not parse keeps the master clock.
    if (ParseDecimalPrefix(masterText, v) && std::isfinite(float(v)))
        masterClock = float(v);
}

bool ClocksPage::IsMasterOutOfRange() const
{
    // Written as a negated range test so that NaN, which fails both comparisons, counts as out of
    // range. Both limits are allowed: 0.001 stored as a float is slightly above the double 0.001
    // and so passes.
    return !(masterClock >= kMinMaster && masterClock <= kMaxMaster);
}

// Judges the text in the field, not masterClock, so it must run after the field has been updated.
// Text that does not parse gets the normal background.
void ClocksPage::colourMaster()
{
    double v = 0.0;
    const bool bad =
        ParseDecimalPrefix(masterEdit->text().toStdString(), v) && !(v >= kMinMaster && v <= kMaxMaster);
    QPalette p = masterEdit->palette();
    p.setColor(QPalette::Base, bad ? QColor(255, 0, 0) : palette().color(QPalette::Base));
    masterEdit->setPalette(p);
}

void ClocksPage::clockHandler(int i)
{
    // Position 0 gives divisor 1 and avoids a division by zero; position 3 gives 6.
    clockDivisor[i] = 2 * clockHalf[i] == 0 ? 1 : 2 * clockHalf[i];
    clockResultText[i] = fmt("%1.3f", systemClock / float(clockDivisor[i]));
}

// The four core clocks are divided from systemClock, so they are recomputed here after it, even
// when just the master clock has changed.
void ClocksPage::systemHandler()
{
    systemDivisor = 2 * systemHalf == 0 ? 1 : 2 * systemHalf;
    systemClock = masterClock / float(systemDivisor);
    systemResultText = fmt("%1.3f", systemClock);
    for (int i = 0; i < 4; ++i)
        clockHandler(i);
}

void ClocksPage::chopperHandler()
{
    // The index is clamped to the table. An empty table is handled first, since clamping needs at
    // least one entry, and yields divisor 1.
    const ChopperDivisor entry = chip::ChopperDivisorTable().empty()
                                     ? ChopperDivisor{1, 0, 0}
                                     : chip::ChopperDivisorTable()[std::size_t(std::clamp(
                                           chopperIndex, 0, int(chip::ChopperDivisorTable().size()) - 1))];
    chopperDivisor = entry.divisor == 0 ? 1 : entry.divisor;
    chopperResultText = fmt("%1.5f", masterClock / float(chopperDivisor));
}

// Follows the pattern of the other handlers: read the controls, recompute what depends on the
// change, write the controls. The guard ignores signals caused by that last step.
void ClocksPage::OnClockChanged(int i)
{
    if (!initialised || exchanging)
        return;
    DoDataExchange(true);
    clockHandler(i);
    DoDataExchange(false);
}

void ClocksPage::OnSystemChanged()
{
    if (!initialised || exchanging)
        return;
    DoDataExchange(true);
    systemHandler();
    DoDataExchange(false);
}

void ClocksPage::OnChopperChanged()
{
    if (!initialised || exchanging)
        return;
    DoDataExchange(true);
    chopperHandler();
    DoDataExchange(false);
}

// Runs while the user types, so it updates the results and the colour but neither beeps nor
// rewrites the text. A number that is out of range for the moment is simply shown in red.
void ClocksPage::OnMasterTextChanged()
{
    if (!initialised || exchanging)
        return;
    DoDataExchange(true);
    parseMaster();
    colourMaster();
    systemHandler();
    chopperHandler();
    DoDataExchange(false);
}

// The full check of the master clock, used when the field loses focus and by OnKillActive. An
// out-of-range value is reported but kept, so that the caller can refuse to leave the page.
void ClocksPage::OnMasterKillFocus()
{
    if (!initialised || exchanging)
        return;
    DoDataExchange(true);
    parseMaster();
    const bool out = IsMasterOutOfRange();
    if (out) {
        if (beep)
            beep();
        ++outOfRangeCount;
    }
    // Puts the accepted value back in uniform form: "12" becomes "12.000000", and text that did
    // not parse is replaced by the last valid number.
    masterText = fmt("%f", masterClock);
    systemHandler();
    chopperHandler();
    DoDataExchange(false);
    // Comes after the exchange, because the colour depends on the text that has just been written.
    colourMaster();
    // The first two out-of-range checks just beep and the third also shows the message. They need
    // not follow each other directly, as a valid value in between does not reset the count.
    if (outOfRangeCount > 2) {
        outOfRangeCount = 0;
        if (showMessage)
            showMessage(QStringLiteral("The Master Clock value must be\nwithin the range 0.001 to 40000.0"));
    }
}

// Has the side effects of the focus check: it reads the controls into the fields, may beep and
// adds to the count. It should therefore be called once for each attempt to leave.
bool ClocksPage::OnKillActive()
{
    OnMasterKillFocus();
    return !IsMasterOutOfRange();
}

// ---- ChipSettingsPage

ChipSettingsPage::ChipSettingsPage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Chip"));
    auto* layout = new QVBoxLayout(this);
    auto* power = new QGroupBox(QStringLiteral("Power Settings"), this);
    auto* pl = new QVBoxLayout(power);
    highBandwidth = new QRadioButton(QStringLiteral("High Bandwidth"), power);
    lowPower = new QRadioButton(QStringLiteral("Low Power"), power);
    pl->addWidget(highBandwidth);
    pl->addWidget(lowPower);
    layout->addWidget(power);
    auto* pullups = new QGroupBox(QStringLiteral("Enable Pull-ups*"), this);
    auto* ul = new QVBoxLayout(pullups);
    dinCheck = new QCheckBox(QStringLiteral("DIN"), pullups);
    cfgflgCheck = new QCheckBox(QStringLiteral("CFGFLGb && ACTIVATE"), pullups);
    ul->addWidget(dinCheck);
    ul->addWidget(cfgflgCheck);
    layout->addWidget(pullups);
    auto* promBox = new QGroupBox(QStringLiteral("PROM Support*"), this);
    auto* rl = new QVBoxLayout(promBox);
    promCheck = new QCheckBox(QStringLiteral("Configure for PROM"), promBox);
    rl->addWidget(promCheck);
    layout->addWidget(promBox);
    auto* notes = new QGroupBox(QStringLiteral("NOTES"), this);
    auto* nl = new QVBoxLayout(notes);
    for (const char* t :
         {"* Applies to configuration files only.  Serial download to development board remains "
          "unchanged.",
          kCamNote}) {
        auto* l = new QLabel(QString::fromLatin1(t), notes);
        l->setWordWrap(true);
        nl->addWidget(l);
    }
    layout->addWidget(notes);
}

// Unlike the clocks page, this one has no change handlers, so its fields stay as loaded until
// accept saves them. Checking one radio button clears the other, as both share a parent.
void ChipSettingsPage::DoDataExchange(bool save)
{
    if (save) {
        powerMode = lowPower->isChecked() ? 1 : 0;
        din = dinCheck->isChecked() ? 1 : 0;
        cfgflgActivate = cfgflgCheck->isChecked() ? 1 : 0;
        prom = promCheck->isChecked() ? 1 : 0;
    } else {
        (powerMode ? lowPower : highBandwidth)->setChecked(true);
        dinCheck->setChecked(din != 0);
        cfgflgCheck->setChecked(cfgflgActivate != 0);
        promCheck->setChecked(prom != 0);
    }
}

// ---- ChipSettingsDlg

ChipSettingsDlg::ChipSettingsDlg(const std::string& chipName, QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle(QString::fromStdString("\"" + chipName + "\" Settings"));
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    clocksPage = new ClocksPage(tabs);
    chipPage = new ChipSettingsPage(tabs);
    tabs->addTab(clocksPage, clocksPage->windowTitle());
    tabs->addTab(chipPage, chipPage->windowTitle());
    layout->addWidget(tabs);
    // The filter sees a click before the tab bar does, so a refused change of page never becomes
    // visible.
    tabs->tabBar()->installEventFilter(this);
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged. shownPage starts at 0, which matches the clocks page being added first.
    connect(tabs, &QTabWidget::currentChanged, this, &ChipSettingsDlg::pageChanged);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChipSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &ChipSettingsDlg::OnHelp);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &ChipSettingsDlg::OnHelp);
    showMessage = [this](const QString& text) {
        VMMsgBox::Show(vemo::toCp1252(text).c_str(), this, vemo::programTitle().c_str(),
                       MB_OK | MB_ICONEXCLAMATION, false, "");
    };
}

bool ChipSettingsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabs->tabBar() && event->type() == QEvent::MouseButtonPress &&
        tabs->currentWidget() == clocksPage) {
        auto* e = static_cast<QMouseEvent*>(event);
        const int target = tabs->tabBar()->tabAt(e->position().toPoint());
        // A click on the tab already shown, or beside the tabs, does not leave the page and must
        // not trigger the range check.
        if (e->button() == Qt::LeftButton && target >= 0 && target != tabs->currentIndex()) {
            if (!clocksPage->OnKillActive())
                return true;
            // Tells pageChanged that the check has been made; a second one would repeat its side
            // effects.
            leaveAllowed = true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

void ChipSettingsDlg::pageChanged(int index)
{
    const int clocks = tabs->indexOf(clocksPage);
    // Reads and clears the permission in one step, so it covers a single change of page.
    const bool allowed = std::exchange(leaveAllowed, false);
    // OnKillActive stands last because of its side effects; it is reached only when the clocks
    // page is really being left without permission.
    if (shownPage == clocks && index != clocks && !allowed && !clocksPage->OnKillActive()) {
        // This emits currentChanged again. The nested call has the clocks index, passes the test
        // above and leaves shownPage on the clocks page.
        tabs->setCurrentIndex(clocks);
        clocksPage->masterEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    shownPage = index;
}

void ChipSettingsDlg::OnHelp()
{
    const unsigned context = tabs->currentWidget() == chipPage ? kChipHelp : kClocksHelp;
    // The message appears when the host reports that it could not show the topic.
    if (!vemo::sheetHost().ShowHelpContext(context) && showMessage)
        showMessage(QStringLiteral("Help file not found.  Please ask vendor for updated help file(s)"));
}

void ChipSettingsDlg::LoadFromChip(const chip& c)
{
    ClocksPage& p = *clocksPage;
    p.masterClock = float(c.masterClock);
    // The text has six decimals and OnInitDialog parses it again, so a master clock of 0.1234567
    // is shown and used as 0.123457.
    p.masterText = fmt("%f", c.masterClock);
    for (int i = 0; i < 4; ++i)
        p.clockDivisor[i] = int(c.GetClockDivisor(i));
    p.chopperDivisor = int(c.GetChopperDivisor());
    p.systemDivisor = int(c.GetSystemDivisor());
    // Divisors of 0 from a damaged record are used as 1.
    for (int& d : p.clockDivisor)
        d = d == 0 ? 1 : d;
    p.chopperDivisor = p.chopperDivisor == 0 ? 1 : p.chopperDivisor;
    p.systemDivisor = p.systemDivisor == 0 ? 1 : p.systemDivisor;
    const int o = c.GetOutclk();
    // The chip counts from 1 and the labels from 0: 3 becomes "Clock 2". Values outside 1 to 4
    // become "None".
    p.outclkText = o >= 1 && o <= 4 ? "Clock " + std::to_string(o - 1) : std::string("None");
    chipPage->powerMode = c.lowPower ? 1 : 0;
    chipPage->din = c.dinEnable ? 1 : 0;
    chipPage->cfgflgActivate = c.cfgflgActivateEnable ? 1 : 0;
    chipPage->prom = c.promSupport ? 1 : 0;
    chipPage->DoDataExchange(false);
    // Comes last, because it derives the spin positions and result texts from the fields set
    // above.
    p.OnInitDialog();
}

void ChipSettingsDlg::StoreToChip(chip& c) const
{
    vemo::SheetHost& host = vemo::sheetHost();
    host.SetModified();
    // These fields are current because accept has run OnKillActive, which saves the controls. This
    // matters most for the OUTCLK choice, which has no change handler of its own.
    const ClocksPage& p = *clocksPage;
    double v = 0.0;
    // Text that does not parse leaves the chip's own master clock, and the two clocks below are
    // then derived from that. With 20000 and divisors 2 and 80 they become 10000 and 250.
    if (ParseDecimalPrefix(p.masterText, v) && std::isfinite(float(v)))
        c.masterClock = float(v);
    c.systemClock = c.masterClock / p.systemDivisor;
    c.chopperClock = c.masterClock / p.chopperDivisor;
    for (int i = 0; i < 4; ++i)
        c.SetClockDivisor(i, p.clockDivisor[i]);
    c.SetChopperDivisor(p.chopperDivisor);
    c.SetSystemDivisor(p.systemDivisor);
    c.lowPower = chipPage->powerMode != 0;
    c.dinEnable = chipPage->din == 1;
    c.cfgflgActivateEnable = chipPage->cfgflgActivate == 1;
    c.promSupport = chipPage->prom == 1;
    // The meter is updated after the new settings are in the chip.
    ResourceMeter& meter = c.GetResourceMeter();
    meter.SetOwner(&c);
    meter.UpdateResources();
    meter.Invalidate();
    if (!p.outclkText.empty()) {
        // The last character is enough to tell the texts apart: "None" ends in e and gives 0,
        // "Clock 2" ends in 2 and gives 3. Any other ending leaves the setting unchanged.
        switch (p.outclkText.back()) {
        case 'e':
            c.SetOutclk(0);
            break;
        case '0':
            c.SetOutclk(1);
            break;
        case '1':
            c.SetOutclk(2);
            break;
        case '2':
            c.SetOutclk(3);
            break;
        case '3':
            c.SetOutclk(4);
            break;
        default:
            break;
        }
    }
    host.SetModified();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // Runs after the chip has its new values. CAMs are matched by the chip's address, so c must be
    // the chip object they belong to and not a copy.
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwnerChip() == &c)
            (*it)->UpdateDesignRuleStatus();
}

// The range check runs even when the Chip page is in front. On failure the dialog stays open and
// returns to the clocks page, and the Chip page's fields are not saved.
void ChipSettingsDlg::accept()
{
    if (!clocksPage->OnKillActive()) {
        tabs->setCurrentWidget(clocksPage);
        return;
    }
    chipPage->DoDataExchange(true);
    QDialog::accept();
}

// Adds to what the combo box already holds, so a second call would repeat the names. The type can
// be read from the item data, whatever the item's position. A null combo box is ignored.
void AppendChipTypeListItems(QComboBox* combo)
{
    if (!combo)
        return;
    for (int type = 0; type < kChipTypeCount; ++type)
        combo->addItem(QString::fromStdString(GetChipTypeName(type)), type);
}
