/*
 * Builds the tabbed Preferences dialog over a CPreferenceSheet and moves values between its
 * controls and that sheet. The constructor fills the controls first and connects their signals
 * afterwards, so loading does not count as a change. Edited values wait in the controls, the wire
 * page and a working colour array until Apply has checked the frequency and copies them back;
 * change flags and the selected port go into the sheet at once. OK closes the dialog only when
 * Apply succeeds. applyDisplayPage then carries the display values on to the menus, the wire
 * labels and the CAM bitmaps, guided by the change flags.
 */
#include "app/PreferenceDialog.h"

#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipSettingsDlg.h"
#include "config/SerialPorts.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/Cp1252.h"
#include "wiring/CWirePage.h"
#include "wiring/WireMeshManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Size of the sample in pixels, also used as the icon size of the sample button so that the
// picture is not scaled down.
constexpr int kSampleWidth = 40, kSampleHeight = 16;
// Lines of the port status field: the status, a blank line, the advice's heading and two of advice,
// and one for a system message that wraps.
constexpr int kPortStatusLines = 6;

// Gives each page a QVBoxLayout. The constructor relies on this when it casts a page's layout to
// QVBoxLayout to call addLayout or addStretch, which QLayout itself does not offer.
QWidget* tabPage(QTabWidget* tabs, const QString& caption)
{
    auto* w = new QWidget(tabs);
    new QVBoxLayout(w);
    tabs->addTab(w, caption);
    return w;
}

} // namespace

QImage ColourSampleImage(COLORREF colour)
{
    // The sample bitmap: a frame in the border colour, filled from (4, 4) up to it.
    const QRgb border = qRgb(192, 192, 192);
    // The frame must be closed before the fill starts, because it is what stops the fill. For
    // white the start pixel already has the fill colour, so the fill ends at once and the interior
    // keeps its white background, which is the wanted result.
    QImage img(kSampleWidth, kSampleHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int x = 0; x < img.width(); ++x) {
        img.setPixel(x, 0, border);
        img.setPixel(x, img.height() - 1, border);
    }
    for (int y = 0; y < img.height(); ++y) {
        img.setPixel(0, y, border);
        img.setPixel(img.width() - 1, y, border);
    }
    FloodFillToBorder(img, QPoint(4, 4), gdi::toQColor(colour).rgb(), border);
    return img;
}

// Works with an explicit stack instead of recursion, so a large area cannot exhaust the call
// stack. It spreads in four directions only, so a border that touches just diagonally still holds
// it. A start point outside the image changes nothing.
void FloodFillToBorder(QImage& img, QPoint start, QRgb fill, QRgb border)
{
    if (!img.rect().contains(start))
        return;
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // Neighbours are pushed without a check, so points beyond the edge turn up here and are
        // dropped.
        if (!img.rect().contains(p))
            continue;
        // Alpha is forced to opaque on both sides, so only red, green and blue decide whether two
        // pixels match.
        const QRgb c = img.pixel(p) | 0xff000000u;
        // Skipping pixels that already have the fill colour is what ends the loop: a pixel can be
        // pushed by several neighbours but is painted only once.
        if (c == (border | 0xff000000u) || c == (fill | 0xff000000u))
            continue;
        img.setPixel(p, fill);
        stack.push_back(QPoint(p.x() + 1, p.y()));
        stack.push_back(QPoint(p.x() - 1, p.y()));
        stack.push_back(QPoint(p.x(), p.y() + 1));
        stack.push_back(QPoint(p.x(), p.y() - 1));
    }
}

// The parameter hides the member of the same name, so the lambdas that capture this reach the
// sheet through this->sheet. The sheet is held by reference and must outlive the dialog.
CPreferenceDialog::CPreferenceDialog(CPreferenceSheet& sheet, QWidget* parent)
    : ModalDialog(parent), sheet(sheet)
{
    setWindowTitle(QStringLiteral("Preferences"));
    showMessage = [this](const QString& text) {
        VMMsgBox::Show(vemo::toCp1252(text).c_str(), this, vemo::programTitle().c_str(),
                       MB_OK | MB_ICONEXCLAMATION, false, "");
    };
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    // Chip
    QWidget* chipTab = tabPage(tabs, QStringLiteral("Chip"));
    auto* clockBox = new QGroupBox(QStringLiteral("Master Clock Frequency (fc)"), chipTab);
    auto* cf = new QFormLayout(clockBox);
    frequencyEdit = new QLineEdit(clockBox);
    // %g drops trailing zeros and keeps six significant digits, so 16000 appears as "16000" and
    // 0.5 as "0.5".
    frequencyEdit->setText(QString::asprintf("%g", double(sheet.chipPage.defaultFrequency)));
    auto* freqRow = new QHBoxLayout;
    freqRow->addWidget(frequencyEdit);
    freqRow->addWidget(new QLabel(QStringLiteral("kHz"), clockBox));
    cf->addRow(QStringLiteral("Default frequency for new chips:"), freqRow);
    chipTab->layout()->addWidget(clockBox);
    auto* typeBox = new QGroupBox(QStringLiteral("Chip Type"), chipTab);
    auto* tf = new QFormLayout(typeBox);
    chipTypeCombo = new QComboBox(typeBox);
    AppendChipTypeListItems(chipTypeCombo);
    // The sheet stores the type as item data, not as a list position. A type that is not in the
    // list gives -1 and selects the first entry instead.
    int item = chipTypeCombo->findData(sheet.chipPage.defaultChipType);
    sheet.chipPage.defaultChipTypeItem = item < 0 ? 0 : item;
    chipTypeCombo->setCurrentIndex(sheet.chipPage.defaultChipTypeItem);
    tf->addRow(QStringLiteral("Default type for new chips:"), chipTypeCombo);
    chipTab->layout()->addWidget(typeBox);
    autoplaceCheck = new QCheckBox(QStringLiteral("Interrogate target board and autoplace chips"), chipTab);
    autoplaceCheck->setChecked(sheet.chipPage.autoplaceChips != 0);
    chipTab->layout()->addWidget(autoplaceCheck);

    // CAM
    QWidget* camTab = tabPage(tabs, QStringLiteral("CAM"));
    auto* camBox = new QGroupBox(QStringLiteral("Insert New CAM"), camTab);
    auto* cl = new QVBoxLayout(camBox);
    camDialogCheck =
        new QCheckBox(QStringLiteral("Display settings dialog upon creation\n of new CAM"), camBox);
    camDialogCheck->setChecked(sheet.camPage.showDialogOnCreate != 0);
    cl->addWidget(camDialogCheck);
    camTab->layout()->addWidget(camBox);

    // Wires
    wirePage = new CWirePage(tabs);
    // The page gets its own copy of the wire values. Apply copies it back, so a cancelled dialog
    // leaves the sheet's wire values as they were.
    wirePage->Preferences() = sheet.wirePage;
    wirePage->UpdateColorSample(0);
    wirePage->SetSampleFont("default", 0, 0, false);
    wirePage->DoDataExchange(false);
    tabs->addTab(wirePage, wirePage->Caption());

    // Serial Port
    QWidget* serialTab = tabPage(tabs, QStringLiteral("Serial Port"));
    auto* sf = new QFormLayout;
    portCombo = new QComboBox(serialTab);
    portCombo->setEditable(true);
    // Listing the ports runs on the GUI thread, so the wait cursor covers it. Each override must
    // be matched by one restore, or the cursor stays in place for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<std::string> ports = vemo::serial::EnumerateCommPorts();
    QApplication::restoreOverrideCursor();
    vemo::sheetHost().SetStatusBarText("For help, press F1.");
    QStringList found;
    for (const std::string& port : ports) {
        portCombo->addItem(QString::fromStdString(port));
        found << QString::fromStdString(port);
    }
    // A port that is configured but not in the list is put in as edit text, so opening the dialog
    // does not silently switch to the first port found. This has to follow the filling, since an
    // editable combo box selects its first item as it is added.
    const int portItem = portCombo->findText(QString::fromStdString(sheet.serialPage.appliedPort));
    if (portItem >= 0)
        portCombo->setCurrentIndex(portItem);
    else
        portCombo->setEditText(QString::fromStdString(sheet.serialPage.appliedPort));
    sf->addRow(QStringLiteral("Select Serial Port"), portCombo);
    // What the port listing found, so an empty list is not taken for a fault of the page.
    portListNote = new QLabel(found.isEmpty() ? QStringLiteral("Serial ports found: none")
                                              : QStringLiteral("Serial ports found: ") + found.join(", "),
                              serialTab);
    sf->addRow(QString(), portListNote);
    // The status and its advice run to five lines; the longest line of advice stays unwrapped.
    portStatusEdit = new QPlainTextEdit(serialTab);
    portStatusEdit->setReadOnly(true);
    portStatusEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    portStatusEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        const QFontMetrics fm = portStatusEdit->fontMetrics();
        // Space around the text: both frame edges, both document margins and 8 spare pixels. With
        // a frame of 1 and a margin of 4 that is 2 + 8 + 8 = 18.
        const int chrome = 2 * portStatusEdit->frameWidth() +
                           2 * int(std::ceil(portStatusEdit->document()->documentMargin())) + 8;
        // The scroll bar's width is included, so this line still fits unwrapped when the bar is
        // showing.
        portStatusEdit->setMinimumWidth(
            fm.horizontalAdvance(QStringLiteral("Close all other programs that may access this port.")) +
            chrome + portStatusEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        // With a line spacing of 15 and 18 pixels of chrome the field is 6 * 15 + 18 = 108 pixels
        // high.
        portStatusEdit->setFixedHeight(fm.lineSpacing() * kPortStatusLines + chrome);
    }
    sf->addRow(QStringLiteral("Status of selected port:"), portStatusEdit);
    baudRateCombo = new QComboBox(serialTab);
    baudRateCombo->setEditable(true);
    for (const char* rate : CSerialPage::kBaudRates)
        baudRateCombo->addItem(QString::fromLatin1(rate));
    // Set as edit text because the box is editable: a stored rate outside kBaudRates is shown and
    // kept unchanged.
    baudRateCombo->setEditText(QString::fromStdString(sheet.serialPage.baudRate));
    sf->addRow(QStringLiteral("Baud rate:"), baudRateCombo);
    static_cast<QVBoxLayout*>(serialTab->layout())->addLayout(sf);
    sheet.serialPage.selectedPort = sheet.serialPage.appliedPort;
    // The first evaluation is called directly and the signal is connected after it, so filling the
    // list above does not query the status of ports nobody selected.
    evaluatePort(portCombo->currentText());
    connect(portCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) { evaluatePort(t); });

    // Display
    CDisplayPage& display = sheet.displayPage;
    displayTab = tabPage(tabs, QStringLiteral("Display"));
    soundCheck = new QCheckBox(QStringLiteral("Enable Sound"), displayTab);
    soundCheck->setChecked(display.enableSound != 0);
    connect(soundCheck, &QCheckBox::toggled, this, [this] { this->sheet.displayPage.soundChanged = true; });
    wireLabelCheck = new QCheckBox(QStringLiteral("Show wire labels"), displayTab);
    wireLabelNote = new QLabel(QStringLiteral("(use each label's current state)"), displayTab);
    bool allVisible = true;
    // The state comes from the wire meshes themselves, not from the settings. A true result means
    // that some labels are shown and others hidden; only when it is false does allVisible decide
    // between 1 (shown) and 0 (hidden).
    const bool mixed = Singleton<WireMeshManager>::Instance()->GetMeshNameVisibility(allVisible);
    display.wireLabelState = mixed ? 2 : (allVisible ? 1 : 0);
    // The third state is offered only while the labels differ, because it stands for leaving each
    // label as it is.
    wireLabelCheck->setTristate(mixed);
    wireLabelCheck->setCheckState(mixed ? Qt::PartiallyChecked : (allVisible ? Qt::Checked : Qt::Unchecked));
    wireLabelNote->setVisible(mixed);
    // stateChanged is needed rather than toggled: Qt counts a partially checked box as checked, so
    // a step from partial to checked emits no toggled signal.
    connect(wireLabelCheck, &QCheckBox::stateChanged, this,
            [this] { this->sheet.displayPage.wireLabelsChanged = true; });
    flashItemsCheck = new QCheckBox(QStringLiteral("Enable Flash Memory Download Menu Items"), displayTab);
    flashItemsCheck->setChecked(display.enableFlashMenuItems != 0);
    connect(flashItemsCheck, &QCheckBox::toggled, this,
            [this] { this->sheet.displayPage.otherChanged = true; });
    displayTab->layout()->addWidget(soundCheck);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(wireLabelCheck);
    labelRow->addWidget(wireLabelNote);
    labelRow->addStretch();
    static_cast<QVBoxLayout*>(displayTab->layout())->addLayout(labelRow);
    displayTab->layout()->addWidget(flashItemsCheck);
    displayTab->layout()->addWidget(
        new QLabel(QStringLiteral("(For use with boards that have Flash Memory)"), displayTab));

    // Working copy of the scheme. Picking and resetting colours change only this array until
    // applyDisplayPage copies it into the sheet.
    colours = display.colours;
    colourGroup = new QGroupBox(QStringLiteral("Display Color Scheme"), displayTab);
    auto* cg = new QGridLayout(colourGroup);
    colourCombo = new QComboBox(colourGroup);
    activeColoursCheck = new QCheckBox(QStringLiteral("Enable actifve chip colors"), colourGroup);
    activeColoursCheck->setChecked(display.activeChipColors != 0);
    colourSample = new QPushButton(colourGroup);
    colourSample->setIconSize(QSize(kSampleWidth, kSampleHeight));
    resetColours = new QPushButton(QStringLiteral("Reset Color Scheme"), colourGroup);
    cg->addWidget(colourCombo, 0, 0);
    cg->addWidget(colourSample, 0, 1);
    cg->addWidget(activeColoursCheck, 1, 0);
    cg->addWidget(resetColours, 1, 1);
    displayTab->layout()->addWidget(colourGroup);
    static_cast<QVBoxLayout*>(displayTab->layout())->addStretch();
    // Called before the combo box is connected; it draws the first sample itself.
    fillColourNames();
    connect(colourCombo, &QComboBox::currentIndexChanged, this, [this] { drawColourSample(); });
    connect(colourSample, &QPushButton::clicked, this, [this] { OnColourSample(); });
    connect(resetColours, &QPushButton::clicked, this, [this] { OnResetColours(); });
    connect(activeColoursCheck, &QCheckBox::toggled, this, [this] {
        this->sheet.displayPage.coloursChanged = true;
        fillColourNames();
    });
    // The colour-scheme controls stay hidden unless they are asked for.
    setColourControlsVisible(false);
    // The gesture, the colour dialog and the beep are held as function objects, so they can be
    // replaced without touching the handlers that call them.
    colourGesture = [] {
        return QGuiApplication::queryKeyboardModifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    };
    chooseColour = [this](QColor& c) {
        const QColor chosen = QColorDialog::getColor(c, this, QString());
        if (!chosen.isValid())
            return false;
        c = chosen;
        return true;
    };
    beep = [] { QApplication::beep(); };
    // Connected after the tabs have been added, because adding the first one already changes the
    // current index.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { onPageShown(index); });
    // The filter sits on the application because keys go to whichever control has the focus, and a
    // control that takes a key does not pass it on to the dialog.
    qApp->installEventFilter(this);

    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                             QDialogButtonBox::Apply | QDialogButtonBox::Help,
                                         this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferenceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CPreferenceDialog::OnHelp);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &CPreferenceDialog::OnHelp);
}

CPreferenceDialog::~CPreferenceDialog()
{
    // The filter reads tabs and displayTab, so it is taken off before the dialog is torn down.
    qApp->removeEventFilter(this);
}

// The table follows the order in which the constructor adds the tabs, so moving or inserting a
// page means changing both. An index outside it, such as the -1 of an empty tab widget, gives 0,
// which OnHelp treats as no help. Page 0 gives 131072 + 1118 = 132190.
unsigned CPreferenceDialog::HelpContextOfPage(int index)
{
    // A page's help is its dialog resource's context.
    static const unsigned kPageDialogs[] = {1118, 1111, 6006, 1109, 1058};
    if (index < 0 || index >= int(std::size(kPageDialogs)))
        return 0;
    return 0x20000u + kPageDialogs[index];
}

void CPreferenceDialog::OnHelp()
{
    const unsigned context = HelpContextOfPage(tabs->currentIndex());
    if (context == 0 || !vemo::sheetHost().ShowHelpContext(context))
        showMessage(QStringLiteral("Help file not found.  Please ask vendor for updated help file(s)"));
}

void CPreferenceDialog::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+Tab and Ctrl+Shift+Tab change the page wherever the focus is; inside the pages the tabs
    // take them before they get here.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && tabs->count() > 0) {
        // Qt reports Shift+Tab as Key_Backtab, while some paths deliver Key_Tab with the Shift
        // modifier, so both are taken as backwards.
        const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
        const int n = tabs->count();
        // Adding n - 1 steps back without going negative. With five tabs, back from 0 is (0 + 4) %
        // 5 = 4 and forward from 4 is (4 + 1) % 5 = 0.
        tabs->setCurrentIndex((tabs->currentIndex() + (back ? n - 1 : 1)) % n);
        e->accept();
        return;
    }
    ModalDialog::keyPressEvent(e);
}

bool CPreferenceDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Typed characters are watched, never taken.
    if (e->type() == QEvent::KeyPress && isVisible() && tabs->currentWidget() == displayTab) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sees the events of the whole application, so keys meant for other windows,
        // such as an open colour dialog, are left out here.
        if (w && w->window() == this) {
            const QString text = static_cast<QKeyEvent*>(e)->text();
            for (QChar ch : text)
                if (ch.unicode() < 128)
                    OnDisplayChar(char(ch.unicode()));
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CPreferenceDialog::onPageShown(int index)
{
    // The keys are tested at the moment the page becomes current. Once set, the flag is not
    // cleared here, so leaving the page and coming back without the keys keeps it armed.
    if (tabs->widget(index) == displayTab && colourGesture && colourGesture())
        sheet.displayPage.hiddenColourControls = true;
}

void CPreferenceDialog::OnDisplayChar(char ch)
{
    // Both phrases start with their only "c", so each "c" starts a new attempt. Typing "xxcmyk
    // set" therefore still ends with exactly "cmyk set" in the buffer.
    if (ch == 'c')
        typed.clear();
    // Other characters, including capitals and digits, are ignored and do not break a phrase. The
    // limit of 10 leaves room for the longer phrase, "cmyk hide", with its nine characters.
    if ((ch >= 'a' && ch <= 'z') || ch == ' ') {
        typed += ch;
        if (typed.size() > 10)
            typed.clear();
    }
    // The whole buffer must equal the phrase. Showing needs the armed flag from onPageShown;
    // hiding works without it.
    if (typed == "cmyk set" && sheet.displayPage.hiddenColourControls)
        setColourControlsVisible(true);
    else if (typed == "cmyk hide")
        setColourControlsVisible(false);
}

bool CPreferenceDialog::ColourControlsShown() const
{
    // isHidden reports only the group's own setting. isVisible would also be false whenever
    // another tab is in front.
    return !colourGroup->isHidden();
}

void CPreferenceDialog::setColourControlsVisible(bool visible)
{
    colourGroup->setVisible(visible);
}

void CPreferenceDialog::fillColourNames()
{
    // The selection survives the refill, because ticking the active colours box changes only the
    // wording of the names. On the first call there is no selection yet, and -1 becomes 0.
    const int current = std::max(0, colourCombo->currentIndex());
    // Clearing and refilling would emit index changes and redraw the sample for passing
    // selections, so signals are blocked and the sample is drawn once at the end.
    const QSignalBlocker block(colourCombo);
    colourCombo->clear();
    for (int i = 0; i < CDisplayPage::kColourCount; ++i)
        colourCombo->addItem(
            QString::fromStdString(CDisplayPage::ListedColourName(i, activeColoursCheck->isChecked())), i);
    colourCombo->setCurrentIndex(current);
    drawColourSample();
}

void CPreferenceDialog::drawColourSample()
{
    // The list position doubles as the index into colours, so the names must stay in array order.
    const int i = std::max(0, colourCombo->currentIndex());
    colourSample->setIcon(QPixmap::fromImage(ColourSampleImage(colours[std::size_t(i)])));
}

void CPreferenceDialog::OnColourSample()
{
    const int i = std::max(0, colourCombo->currentIndex());
    QColor c = gdi::toQColor(colours[std::size_t(i)]);
    // A cancelled choice returns before anything is stored, so no change is flagged and no bitmaps
    // are rebuilt later.
    if (!chooseColour || !chooseColour(c))
        return;
    colours[std::size_t(i)] = gdi::RGB(c.red(), c.green(), c.blue());
    sheet.displayPage.coloursChanged = true;
    drawColourSample();
}

void CPreferenceDialog::OnResetColours()
{
    // Resets only the working copy; the sheet keeps its scheme until Apply.
    for (int i = 0; i < CDisplayPage::kColourCount; ++i)
        colours[std::size_t(i)] = CDisplayPage::kDefaultColours[i];
    sheet.displayPage.coloursChanged = true;
    drawColourSample();
}

// Runs at each change of the port text, typed characters included. It records the selection in the
// sheet at once, but the port counts as applied only when Apply copies selectedPort to
// appliedPort.
void CPreferenceDialog::evaluatePort(const QString& text)
{
    const std::string port = text.toStdString();
    sheet.serialPage.selectedPort = port;
    sheet.serialPage.portStatusText = vemo::serial::GetCommPortStatusText(port);
    // The advice's line breaks are the system's pairs.
    portStatusEdit->setPlainText(
        QString::fromStdString(sheet.serialPage.portStatusText).replace("\r\n", "\n"));
}

// All checking comes before the first assignment, so a refused frequency leaves the sheet's page
// values untouched. The port's status is not consulted: a port reported as unavailable can still
// be applied.
bool CPreferenceDialog::Apply()
{
    double frequency = 0.0;
    // The range is tested on the value narrowed to float, the form in which it is stored.
    if (!ParseDecimalPrefix(frequencyEdit->text().toStdString(), frequency) ||
        !CChipPage::IsValidFrequency(float(frequency))) {
        // The Chip page is brought to the front first, since its edit field cannot take the focus
        // while another page covers it.
        tabs->setCurrentIndex(0);
        frequencyEdit->setFocus();
        showMessage(QStringLiteral("Please enter a number between 0.001 and 100000."));
        return false;
    }
    sheet.chipPage.defaultFrequency = float(frequency);
    sheet.chipPage.defaultChipTypeItem = std::max(0, chipTypeCombo->currentIndex());
    // Without valid item data the previous type is kept, rather than turning into the 0 that toInt
    // would give.
    sheet.chipPage.defaultChipType = chipTypeCombo->currentData().isValid()
                                         ? chipTypeCombo->currentData().toInt()
                                         : sheet.chipPage.defaultChipType;
    sheet.chipPage.autoplaceChips = autoplaceCheck->isChecked() ? 1 : 0;
    sheet.camPage.showDialogOnCreate = camDialogCheck->isChecked() ? 1 : 0;
    // The page takes in its controls first; only then are its preferences copied to the sheet.
    wirePage->OnApply();
    sheet.wirePage = wirePage->Preferences();
    sheet.serialPage.baudRate = baudRateCombo->currentText().toStdString();
    sheet.serialPage.appliedPort = sheet.serialPage.selectedPort;
    applyDisplayPage();
    return true;
}

void CPreferenceDialog::applyDisplayPage()
{
    CDisplayPage& d = sheet.displayPage;
    d.enableSound = soundCheck->isChecked() ? 1 : 0;
    d.enableFlashMenuItems = flashItemsCheck->isChecked() ? 1 : 0;
    d.activeChipColors = activeColoursCheck->isChecked() ? 1 : 0;
    d.colours = colours;
    const Qt::CheckState labels = wireLabelCheck->checkState();
    d.wireLabelState = labels == Qt::PartiallyChecked ? 2 : (labels == Qt::Checked ? 1 : 0);
    // The menu update reads enableFlashMenuItems, so it must follow the assignments above. It runs
    // at every Apply, and does nothing when the menus already match the setting.
    d.UpdateFlashMenuItems(false);
    // Gives an audible sample only when the box was touched since the last Apply and sound is now
    // on.
    if (d.enableSound && d.soundChanged && beep)
        beep();
    CVEMOView* view = GetVEMOView();
    // State 2 means that each label keeps its own visibility, so the meshes are left alone.
    if (d.wireLabelsChanged && d.wireLabelState != 2) {
        Singleton<WireMeshManager>::Instance()->ShowAllMeshNames(d.wireLabelState == 1);
        // All labels now share one state, so the mixed choice and its note no longer apply.
        wireLabelCheck->setTristate(false);
        wireLabelNote->hide();
        if (view)
            view->viewport()->update();
    }
    // The symbol bitmaps are rebuilt before the repaint is requested, so the view does not draw
    // old ones.
    if (d.coloursChanged) {
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            (*it)->BuildScaledSymbolBitmaps(true);
        if (view)
            view->viewport()->update();
    }
    // Cleared last, after the tests above have used the flags. A second Apply without further
    // edits then neither beeps nor rebuilds anything.
    d.soundChanged = d.wireLabelsChanged = d.coloursChanged = d.otherChanged = false;
}

void CPreferenceDialog::accept()
{
    // After a refusal the dialog stays open with the failing field in focus.
    if (Apply())
        QDialog::accept();
}

// The dialog lives only for this call and works on this sheet by reference, so applied values are
// in the sheet when it returns, even if the user pressed Apply and then Cancel. Nothing is written
// to the settings file here.
int CPreferenceSheet::DoModal(QWidget* parent)
{
    CPreferenceDialog dlg(*this, parent);
    return dlg.DoModal();
}
