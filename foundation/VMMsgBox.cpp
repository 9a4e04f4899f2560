/*
 * Shows message boxes with RTF text, an icon and up to four buttons, and returns the answer as a
 * Windows-style result code. The Show calls build the RTF document and pass it to RunBox, which
 * fills a box on the stack and runs DoModal. DoModal sets up the controls, waits for a button or
 * answers by itself, then translates the pressed button through ButtonRow. The suppression flags
 * sit in one predefined table: DoModal writes them, ShowPredefined obeys them, and the ignore list
 * loads and saves them by position. Help, beeping and automatic answers go through replaceable
 * process-wide hooks.
 */
#include "foundation/VMMsgBox.h"

#include "foundation/DialogLayout.h"
#include "foundation/ModalDialog.h"
#include "foundation/ModuleInfo.h"
#include "foundation/RtfHeader.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"
#include "platform/ProfileFile.h"
#include "platform/RtfReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Text and caption stand in for null arguments of ShowPredefined. maySuppress decides whether the
// box offers its check box, and suppressed holds the user's last choice there.
struct PredefinedMessage
{
    const char* text;
    const char* caption;
    bool maySuppress;
    bool suppressed;
    int helpContext;
};

// The predefined table keeps this string's c_str(), so the string must be static and stay
// unchanged. It is already a whole RTF document: shown with isRtf false it would be wrapped in a
// second header.
const std::string& sampleRtfBody()
{
    static const std::string body =
        std::string(vemo::kStandardRtfHeader) +
        "\n\\pard\\nowidctlpar\\qc \\b Rich Text Sample:\\b0 \\par\n\\par\n"
        "\\cf10 \\i Emphasize\\i0 \\cf1  your message however \\fs24 YOU \\fs16 want to!\n\\par }";
    return body;
}

// The position in the table is the message number that callers pass and that the saved ignore list
// holds, so reordering entries would change what stored settings mean.
PredefinedMessage* predefinedTable()
{
    static PredefinedMessage table[VMMsgBox::kPredefinedCount] = {
        {"This is a sample message box.\n\nHope all works well!", "Sample Message Box", true, false, 0},
        {sampleRtfBody().c_str(), "Sample RTF Message Box", true, false, 0x20455},
        {"This message comes up on Simulation Warning... override is necessary.", "Simulation Warning", false,
         false, 0},
        {"Default Message", "Default Caption", true, false, 0},
    };
    return table;
}

// When true, DoModal runs the real modal loop even on a platform without a screen, unless an auto
// answer is set.
bool& modalWithoutScreen()
{
    static bool allowed = false;
    return allowed;
}

VMMsgBox::AutoAnswer& autoAnswer()
{
    static VMMsgBox::AutoAnswer hook;
    return hook;
}

VMMsgBox::HelpOpener& helpOpener()
{
    // Returning false makes OnHelp tell the user that the help file is missing, so the file is
    // checked before the desktop is asked to open it.
    static VMMsgBox::HelpOpener opener = [](const std::string& file) {
        QString path = vemo::fromCp1252(file);
        if (!QFileInfo(path).isFile())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

VMMsgBox::ContextHelp& contextHelp()
{
    static VMMsgBox::ContextHelp handler;
    return handler;
}

VMMsgBox::Beeper& beeper()
{
    static VMMsgBox::Beeper b = [](unsigned) { QApplication::beep(); };
    return b;
}

VMMsgBox::PlainBox& plainBox()
{
    // With an auto answer set there may be nobody to press OK, and a QMessageBox would wait
    // forever; the text goes to the error stream instead.
    static VMMsgBox::PlainBox box = [](QWidget* owner, const std::string& text, const std::string& caption) {
        if (autoAnswer()) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            return;
        }
        QMessageBox::information(owner, vemo::fromCp1252(caption), vemo::fromCp1252(text), QMessageBox::Ok);
    };
    return box;
}

// The product name shown for a null caption.
std::string productName()
{
    return GetProductNameText();
}

// Dialog units of the program's font to pixels.
QRect dluRect(int x, int y, int w, int h)
{
    return vemo::DialogUnitsToPixels(QApplication::font(), QRect(x, y, w, h));
}

// The C library's integer conversion, saturated instead of undefined on overflow.
long leadingInt(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && std::isspace((unsigned char)s[i]))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    long v = 0;
    // Above (LONG_MAX - 9) / 10 one more digit could overflow, so the value jumps to LONG_MAX and
    // stays there, as LONG_MAX is itself above that limit. "12 3" gives 12, and text without
    // leading digits gives 0.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v > (LONG_MAX - 9) / 10 ? LONG_MAX : v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

const char* const kHelpMissing = "Help file not found.  Please ask vendor for updated help file(s)";

} // namespace

// The cells run from left to right in the order of buttons_, with the answers packed to the right:
// MB_YESNO gives hidden, Help, Yes, No. The last cell is an answer in every group, which DoModal
// relies on for its fallback. Help cells appear only when the box has help to offer.
std::array<VMMsgBox::ButtonCell, 4> VMMsgBox::ButtonRow(unsigned group)
{
    using C = ButtonCell;
    const C hid{C::Hidden, "", 0};
    const C hlp{C::Help, "Help", 0};
    switch (group) {
    case MB_OKCANCEL:
        return {hid, hlp, C{C::Result, "OK", IDOK}, C{C::Result, "Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {hlp, C{C::Result, "Abort", IDABORT}, C{C::Result, "Retry", IDRETRY},
                C{C::Result, "Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {hlp, C{C::Result, "Yes", IDYES}, C{C::Result, "No", IDNO}, C{C::Result, "Cancel", IDCANCEL}};
    case MB_YESNO:
        return {hid, hlp, C{C::Result, "Yes", IDYES}, C{C::Result, "No", IDNO}};
    case MB_RETRYCANCEL:
        return {hid, hlp, C{C::Result, "Retry", IDRETRY}, C{C::Result, "Cancel", IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {hlp, C{C::Result, "Cancel", IDCANCEL}, C{C::Result, "Try Again", IDTRYAGAIN},
                C{C::Result, "Continue", IDCONTINUE}};
    default: // MB_OK, and the groups above 6 that no caller passes
        return {hid, hid, hlp, C{C::Result, "OK", IDOK}};
    }
}

// Counts from the right end of the row, where position 3 is the first button. An MB_YESNO box
// without a default flag therefore starts on No, and MB_DEFBUTTON2 moves it to Yes at position 2.
int VMMsgBox::DefaultPosition(unsigned style)
{
    switch (style & 0xF00) {
    case MB_DEFBUTTON2:
        return 2;
    case MB_DEFBUTTON3:
        return 1;
    case MB_DEFBUTTON4:
        return 0;
    default:
        return 3;
    }
}

VMMsgBox::VMMsgBox(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint turns off the usual title bar buttons, leaving a plain title: the box is
    // meant to end by its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(dluRect(0, 0, 293, 124).size());

    richEdit_ = new QTextEdit(this);
    richEdit_->setObjectName("7406");
    richEdit_->setReadOnly(true);
    richEdit_->setGeometry(dluRect(7, 7, 279, 84));

    checkBox_ = new QCheckBox(
        QString::fromLatin1("Don't show this message again.  (reset in display preferences)"), this);
    checkBox_->setObjectName("7405");
    checkBox_->setGeometry(dluRect(7, 90, 279, 10));

    icon_ = new QLabel(this);
    icon_->setObjectName("7407");
    icon_->setGeometry(dluRect(7, 100, 20, 20));

    const int xs[4] = {125, 166, 207, 248};
    const char* labels[4] = {"Button4", "Button3", "Button2", "Button1"};
    for (int p = 0; p < 4; ++p) {
        auto* b = new QPushButton(QString::fromLatin1(labels[p]), this);
        b->setObjectName(QString::number(kButtonIds[p]));
        b->setGeometry(dluRect(xs[p], 103, 38, 14));
        b->setAutoDefault(true);
        // A copy for the lambda to capture by value, since the slot runs long after the loop
        // variable is gone.
        const int id = kButtonIds[p];
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        buttons_[p] = b;
    }
}

// Carries the fields set by RunBox over to the controls. It has to run before any answer is given,
// because button visibility decides which buttons can be pressed.
void VMMsgBox::OnInitDialog()
{
    setWindowTitle(vemo::fromCp1252(caption_));

    QTextDocument* doc = richEdit_->document();
    vemo::readRtf(body_, *doc);
    // From here on the text lives only in the document; the log output of DoModal reads it back
    // from there.
    body_.clear();
    // Filling the document moved the caret to its end: the box opens at the first line.
    richEdit_->moveCursor(QTextCursor::Start);

    checkBox_->setVisible(showCheck_);
    checkBox_->setChecked(false);
    // The template's text area reaches one unit into the check box's row: a shown check box keeps it.
    if (showCheck_)
        richEdit_->resize(richEdit_->width(), checkBox_->y() - richEdit_->y());
    checkState_ = 0;

    // The style packs separate fields: the low four bits choose the button group, the next four
    // the icon and the next four the default button. MB_YESNO | MB_ICONQUESTION is 0x24, so the
    // group is 4 and the icon 0x20.
    const unsigned iconField = style_ & 0xF0;
    QStyle::StandardPixmap sp{};
    bool hasIcon = true;
    switch (iconField) {
    case MB_ICONHAND:
        sp = QStyle::SP_MessageBoxCritical;
        break;
    case MB_ICONQUESTION:
        sp = QStyle::SP_MessageBoxQuestion;
        break;
    case MB_ICONEXCLAMATION:
        sp = QStyle::SP_MessageBoxWarning;
        break;
    case MB_ICONASTERISK:
        sp = QStyle::SP_MessageBoxInformation;
        break;
    default:
        hasIcon = false;
    }
    if (hasIcon) {
        icon_->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(32, 32));
        icon_->show();
        // The beeper receives the icon bits, so it can choose a sound by severity. A box without a
        // known icon stays silent, as does an empty beeper.
        if (beeper())
            beeper()(iconField);
    } else {
        icon_->hide();
    }

    const bool hasHelp = !helpFile_.empty() || helpContext_ != 0;
    const auto row = ButtonRow(style_ & 0xF);
    for (int p = 0; p < 4; ++p) {
        const ButtonCell& cell = row[p];
        bool shown = cell.kind == ButtonCell::Result || (cell.kind == ButtonCell::Help && hasHelp);
        buttons_[p]->setText(shown ? QString::fromLatin1(cell.label) : QString());
        // Other methods test isHidden() rather than isVisible(): a box answered automatically is
        // never shown, and isVisible() would then be false for all its buttons.
        buttons_[p]->setVisible(shown);
        buttons_[p]->setDefault(false);
    }
    QPushButton* def = buttons_[DefaultPosition(style_)];
    def->setDefault(true);
    def->setFocus(Qt::OtherFocusReason);
}

// Finds the Help cell of the group even when the button is hidden for lack of help data, so a
// caller that needs a visible button must check that as well.
int VMMsgBox::HelpPosition() const
{
    const auto row = ButtonRow(style_ & 0xF);
    for (int p = 0; p < 4; ++p)
        if (row[p].kind == ButtonCell::Help)
            return p;
    return -1;
}

// Presses a button by its control ID, also on a box that is not on screen, as in an auto answer.
// Unknown IDs and hidden buttons are ignored, so a hook cannot give an answer the user could not
// give.
void VMMsgBox::PressButton(int controlId)
{
    for (int p = 0; p < 4; ++p)
        if (kButtonIds[p] == controlId && !buttons_[p]->isHidden())
            OnCommand(controlId);
}

// Every press ends up here, from the mouse, the keyboard or an auto answer. Help leaves the box
// open; any other button ends it once, and later presses are ignored through ended_.
void VMMsgBox::OnCommand(int controlId)
{
    int pos = -1;
    for (int p = 0; p < 4; ++p)
        if (kButtonIds[p] == controlId)
            pos = p;
    if (pos < 0 || ended_)
        return;
    if (pos == HelpPosition()) {
        OnHelp();
        return;
    }
    checkState_ = checkBox_->isChecked() ? 1 : 0;
    ended_ = true;
    // This is the control ID of the button, not the answer; DoModal translates it after the box
    // has closed.
    endedWith_ = controlId;
    // Under an auto answer no modal loop is running, so there is nothing for done() to end and the
    // fields alone carry the outcome.
    if (isVisible())
        done(controlId);
}

// A help file takes precedence over a context number. The result tells whether the box has any
// help at all, not whether opening it worked: a failed request shows its own message and still
// gives true.
bool VMMsgBox::OnHelp()
{
    if (!helpFile_.empty()) {
        if (!helpOpener() || !helpOpener()(helpFile_))
            plainBox()(this, kHelpMissing, "File not found.");
        return true;
    }
    if (helpContext_ != 0) {
        // Without the application's help installed the request fails as a missing help file does.
        if (!contextHelp() || !contextHelp()(helpContext_))
            plainBox()(this, kHelpMissing, "File not found.");
        return true;
    }
    return false;
}

// QDialog would close the box here without an answer, for instance on Escape. The empty override,
// together with the ignored close event, leaves the buttons as the way out.
void VMMsgBox::reject() {}

void VMMsgBox::closeEvent(QCloseEvent* e)
{
    e->ignore();
}

void VMMsgBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Only the buttons close the box; Enter on a focused button is handled by the button itself.
        e->accept();
        return;
    case Qt::Key_F1:
        OnHelp();
        e->accept();
        return;
    case Qt::Key_Y:
    case Qt::Key_N: {
        // Y and N without a modifier answer Yes and No where the box has them.
        if (e->modifiers() != Qt::NoModifier)
            break;
        // The answer is looked up in the row because its place depends on the group: Yes is at
        // position 1 with MB_YESNOCANCEL but at 2 with MB_YESNO. Without such a button the key
        // goes on to QDialog.
        const int wanted = e->key() == Qt::Key_Y ? IDYES : IDNO;
        const auto row = ButtonRow(style_ & 0xF);
        for (int p = 0; p < 4; ++p)
            if (row[p].kind == ButtonCell::Result && row[p].result == wanted && !buttons_[p]->isHidden()) {
                e->accept();
                buttons_[p]->click();
                return;
            }
        break;
    }
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

bool VMMsgBox::event(QEvent* e)
{
    // Fitted once shown: the text is measured as the shown box lays it out.
    if (e->type() == QEvent::Show && fitText_ && !fitted_) {
        // Set before fitting, so that neither a later Show nor an event raised by the resizing
        // fits the box again.
        fitted_ = true;
        fitToText();
        // The scroll range depends on the final size of the text area, so this must follow the
        // fitting.
        if (openAtEnd_) {
            QScrollBar* bar = richEdit_->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
    }
    // Comes after the fitting, because centring uses the final size of the box.
    if (e->type() == QEvent::Show)
        centreWithoutShownOwner();
    if (e->type() == QEvent::WhatsThis) {
        OnHelp();
        return true;
    }
    return QDialog::event(e);
}

// Widens the text area until wrapping no longer adds height, then sets its height. The box only
// ever grows from the template's size, and the other controls move along with its edges.
void VMMsgBox::fitToText()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    QTextDocument* doc = richEdit_->document();
    // The frame and room for a scroll bar, so that the text wraps as measured.
    const int chrome = 2 * richEdit_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // The room the box needs beside and below the text; it stays the same while both grow
    // together.
    const int around = width() - richEdit_->width(), below = height() - richEdit_->height();
    // As wide as the text needs to keep its lines whole (as tall as unwrapped), then as tall as it is.
    const int maxW = std::max(richEdit_->width(), avail.width() * 2 / 3 - around);
    // Laid out at the greatest allowed width the text has its lowest height, which is the target
    // for the narrower widths tried below.
    doc->setTextWidth(maxW - chrome);
    const double unwrapped = doc->size().height();
    int editW = richEdit_->width();
    // Tries widths in steps of 16 pixels and takes the first that reaches the target height. From
    // 400 with a limit of 410 it tries 400, then 410. Clamping to maxW makes the width meet the
    // limit exactly, which guarantees that the loop ends.
    for (;; editW = std::min(maxW, editW + 16)) {
        doc->setTextWidth(editW - chrome);
        if (doc->size().height() <= unwrapped || editW == maxW)
            break;
    }
    // The box takes at most about two thirds of the available screen height, and longer text
    // scrolls. The template's height still wins on a very small screen.
    const int editH = std::max(richEdit_->height(), std::min(int(std::ceil(doc->size().height())) + chrome,
                                                             avail.height() * 2 / 3 - below));
    // Taken before anything is resized, since the differences need the old size.
    const int dw = editW - richEdit_->width(), dh = editH - richEdit_->height();
    setFixedSize(width() + dw, height() + dh);
    richEdit_->resize(editW, editH);
    // The check box and the icon only move down; the buttons also move right, to keep their
    // distance from the right edge.
    for (QWidget* w : {static_cast<QWidget*>(checkBox_), static_cast<QWidget*>(icon_)})
        w->move(w->x(), w->y() + dh);
    for (QPushButton* b : buttons_)
        b->move(b->x() + dw, b->y() + dh);
}

void VMMsgBox::centreWithoutShownOwner()
{
    // The toolkit centres a box on its owner's place on screen; an owner that is not on screen yet (a
    // dialog that fills its lists before it shows) has none, and the box would open in a corner.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->windowHandle() && owner->windowHandle()->isVisible())
        return;
    const QScreen* s = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect::right() is the last pixel inside, hence the + 1: on a screen 1024 wide starting at 0,
    // a box 300 wide can have its left edge at 724 at most. The std::max keeps the upper bound
    // from falling below the lower one, as std::clamp requires, so an oversized box lines up with
    // the top left corner.
    const auto keepOnScreen = [&avail](QRect r) {
        r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - r.height())));
        return r;
    };
    // Where the owner will show: the place it was given, else centred on its own owner or on the
    // screen, as the toolkit places a dialog; a box without an owner goes to the middle of the screen.
    QRect anchor = avail;
    if (owner && owner->testAttribute(Qt::WA_Moved)) {
        anchor = owner->geometry();
    } else if (owner) {
        const QWidget* base = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
        anchor = QRect(QPoint(), owner->size());
        anchor.moveCenter((base && base->isVisible() ? base->geometry() : avail).center());
        anchor = keepOnScreen(anchor);
    }
    QRect box(QPoint(), size());
    box.moveCenter(anchor.center());
    move(keepOnScreen(box).topLeft());
}

// Runs the box and returns the answer. All ways of answering leave their result in ended_ and
// endedWith_, so the code after the branches is the same for a user, a hook and a run without a
// screen.
int VMMsgBox::DoModal()
{
    OnInitDialog();
    // Without a screen nobody can answer: the box takes its default button and its text goes to the log.
    const bool headless = !modalWithoutScreen() && !vemo::modalLoopsWithoutScreen() &&
                          (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
                           QGuiApplication::platformName() == QLatin1String("offscreen") ||
                           QGuiApplication::platformName() == QLatin1String("minimal"));
    // The hook comes before the headless case, so it also works where there is no screen. It gets
    // the box fully set up and may press a button or leave the choice to the default.
    if (autoAnswer() || headless) {
        if (autoAnswer())
            autoAnswer()(*this);
        else
            std::fprintf(stderr, "%s: %s\n", windowTitle().toLocal8Bit().constData(),
                         richEdit_->toPlainText().toLocal8Bit().constData());
        if (!ended_) {
            // A default that is hidden or is Help cannot answer, so the last position steps in.
            // MB_OK | MB_DEFBUTTON2 points at position 2, which is Help, and OK at position 3 is
            // pressed instead.
            int pos = DefaultPosition(style_);
            if (buttons_[pos]->isHidden() || pos == HelpPosition())
                pos = 3;
            OnCommand(kButtonIds[pos]);
        }
    } else {
        // A widget still holding the mouse grab would keep receiving the clicks meant for the box.
        vemo::releaseMouseGrab();
        exec();
        // The window the box belongs to takes the focus back (and, with it, comes to the front),
        // whatever the desktop does.
        if (QWidget* owner = parentWidget(); owner && owner->isVisible())
            owner->activateWindow();
    }
    int result = endedWith_;
    // Turns the control ID into the answer of the group: the button at position 2 means Yes in an
    // MB_YESNO box but OK in an MB_OKCANCEL box.
    const auto row = ButtonRow(style_ & 0xF);
    for (int p = 0; p < 4; ++p)
        if (kButtonIds[p] == endedWith_ && row[p].kind == ButtonCell::Result)
            result = row[p].result;
    // Only a box that offered the check box touches the flag, and leaving it unticked clears the
    // flag. The range test skips boxes that are not predefined, which carry -1.
    if (showCheck_) {
        if (predefined_ >= 0 && predefined_ < kPredefinedCount)
            predefinedTable()[predefined_].suppressed = checkState_ == 1;
        showCheck_ = false;
    }
    return result;
}

// Picks the window the box will belong to, in order: the caller's window if input can reach it,
// the active modal widget, a usable quasi-modal window, or none. A wrong owner could leave the box
// behind, or blocked by, another window.
QWidget* VMMsgBox::OwnerFor(QWidget* caller)
{
    // A box of a hidden or disabled window would be hidden or take no input itself.
    const auto usable = [](QWidget* w) { return w && w->isVisible() && w->isEnabled(); };
    QWidget* modal = QApplication::activeModalWidget();
    if (caller && usable(caller->window())) {
        // The caller's window, unless a modal window it does not belong to would block it.
        QWidget* own = caller->window();
        if (!modal)
            return own;
        // Climbs from the caller's window through its owners. Meeting the modal window on the way
        // means the caller was opened from it, so the caller's window can own the box.
        for (QWidget* w = own; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == modal)
                return own;
    }
    if (modal)
        return modal;
    if (QWidget* quasiModal = vemo::quasiModalWindow(); usable(quasiModal))
        return quasiModal;
    return nullptr;
}

// The common end of the Show calls. Each call builds a new box, so no check mark or answer carries
// over from an earlier one. A null caption becomes the product name, while an empty one stays
// empty.
int VMMsgBox::RunBox(QWidget* parent, const char* caption, std::string body, unsigned style, int helpContext,
                     std::string helpFile, bool showCheck, int predefined, bool fitText, bool openAtEnd)
{
    VMMsgBox box(OwnerFor(parent));
    box.fitText_ = fitText;
    box.openAtEnd_ = openAtEnd;
    box.style_ = style;
    box.helpContext_ = helpContext;
    box.helpFile_ = std::move(helpFile);
    box.caption_ = caption ? caption : productName();
    box.body_ = std::move(body);
    box.showCheck_ = showCheck;
    box.predefined_ = predefined;
    return box.DoModal();
}

namespace {
// Makes the RTF document that the box reads. Text that is already RTF passes through unchanged and
// must bring its own header; null counts as empty text.
std::string bodyDocument(const char* text, bool isRtf)
{
    std::string body = text ? text : "";
    if (isRtf)
        return body;
    // Escaped before the header goes in front, because the header's own backslashes and braces
    // must stay control characters.
    EscapeRtfText(body);
    // The header ends in a control word: a body starting with a digit or a blank would become part of
    // it, so a delimiting blank goes between.
    std::string sep = !body.empty() && (std::isdigit((unsigned char)body[0]) || body[0] == ' ') ? " " : "";
    return vemo::kStandardRtfHeader + sep + body + vemo::kRtfBodyClosing;
}
} // namespace

int VMMsgBox::Show(const char* text, QWidget* parent, const char* caption, unsigned style, bool isRtf,
                   std::string helpFile)
{
    return RunBox(parent, caption, bodyDocument(text, isRtf), style, 0, std::move(helpFile), false, -1);
}

// Passes neither a help file nor a context number, so a fitted box has no Help button.
int VMMsgBox::ShowFitted(const char* text, QWidget* parent, const char* caption, unsigned style, bool isRtf,
                         bool openAtEnd)
{
    return RunBox(parent, caption, bodyDocument(text, isRtf), style, 0, std::string(), false, -1, true,
                  openAtEnd);
}

// Returns -1 without showing anything when the number is out of range or the message is
// suppressed. Callers must treat -1 as "no answer given" and choose their own course.
int VMMsgBox::ShowPredefined(int number, QWidget* parent, const char* text, const char* caption,
                             unsigned style, bool isRtf, std::string helpFile)
{
    if (number < 0 || number >= kPredefinedCount)
        return -1;
    PredefinedMessage& entry = predefinedTable()[number];
    if (entry.suppressed)
        return -1;
    // Only null falls back to the table; an empty string replaces the stored text or caption.
    const char* body = text ? text : entry.text;
    const char* cap = caption ? caption : entry.caption;
    return RunBox(parent, cap, bodyDocument(body, isRtf), style, entry.helpContext, std::move(helpFile),
                  entry.maySuppress, number);
}

bool VMMsgBox::IsSuppressed(int number)
{
    return number >= 0 && number < kPredefinedCount && predefinedTable()[number].suppressed;
}

bool VMMsgBox::MaySuppress(int number)
{
    return number >= 0 && number < kPredefinedCount && predefinedTable()[number].maySuppress;
}

// Replaces all suppression flags with those from the settings file. "ERROR" is the default passed
// for a missing entry, and it leaves every message enabled.
void VMMsgBox::LoadIgnoreList(const std::string& settingsFile)
{
    std::string value = vemo::GetPrivateProfileString("Settings", "IgnoreMessageBox", "ERROR", settingsFile);
    if (value.size() > 255) // the value is read into 256 bytes
        value.resize(255);
    for (int i = 0; i < kPredefinedCount; ++i)
        predefinedTable()[i].suppressed = false;
    if (value == "ERROR")
        return;
    std::string rest = value;
    // Reads one number per round and cuts the text after the next blank: "0 3 " marks message 0,
    // leaves "3 ", marks message 3 and ends. Numbers outside the table are skipped.
    while (!rest.empty()) {
        long n = leadingInt(rest);
        size_t blank = rest.find(' ');
        rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
        if (n >= 0 && n < kPredefinedCount)
            predefinedTable()[n].suppressed = true;
    }
}

// Writes the suppressed positions, each followed by a blank, in the form LoadIgnoreList reads:
// messages 0 and 3 give "0 3 ". With none suppressed the value is empty, which also clears an
// older list.
void VMMsgBox::SaveIgnoreList(const std::string& settingsFile)
{
    std::string value;
    for (int i = 0; i < kPredefinedCount; ++i)
        if (predefinedTable()[i].suppressed)
            value += vemo::strFormat("%d ", i);
    vemo::WritePrivateProfileString("Settings", "IgnoreMessageBox", value, settingsFile);
}

// Like the other setters below, returns the former value so that a caller can put it back
// afterwards.
bool VMMsgBox::SetModalWithoutScreen(bool allowed)
{
    return std::exchange(modalWithoutScreen(), allowed);
}

// An empty hook turns automatic answers off again.
VMMsgBox::AutoAnswer VMMsgBox::SetAutoAnswer(AutoAnswer hook)
{
    return std::exchange(autoAnswer(), std::move(hook));
}

// With an empty opener, OnHelp reports the help file as missing.
VMMsgBox::HelpOpener VMMsgBox::SetHelpOpener(HelpOpener opener)
{
    return std::exchange(helpOpener(), std::move(opener));
}

VMMsgBox::ContextHelp VMMsgBox::SetContextHelp(ContextHelp handler)
{
    return std::exchange(contextHelp(), std::move(handler));
}

VMMsgBox::Beeper VMMsgBox::SetBeeper(Beeper b)
{
    return std::exchange(beeper(), std::move(b));
}

// OnHelp calls this box without testing it first, so it must always be set to something callable.
VMMsgBox::PlainBox VMMsgBox::SetPlainBox(PlainBox box)
{
    return std::exchange(plainBox(), std::move(box));
}

namespace vemo {

// Shows messages from the core as boxes with a single OK, so the answer is not passed back. Kinds
// other than errors and warnings get the information icon.
void installMessageBoxHook()
{
    setMessageHook([](MessageKind kind, const std::string& text, const std::string& caption) {
        unsigned icon = kind == MessageKind::Error     ? MB_ICONHAND
                        : kind == MessageKind::Warning ? MB_ICONEXCLAMATION
                                                       : MB_ICONASTERISK;
        // The core names no window: the box belongs to the one the user works in.
        VMMsgBox::Show(text.c_str(), QApplication::activeWindow(), caption.c_str(), MB_OK | icon, false,
                       std::string());
    });
}

} // namespace vemo
