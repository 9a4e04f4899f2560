#pragma once
// The program's own message box: a rich-text body in a read-only rich-edit control, the standard
// icon, up to four push buttons and, for predefined messages, a check box that suppresses the message
// from then on. Style flags in and result codes out are those of the platform's message box.
#include <QDialog>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

// Style flags and result codes of the platform's message box.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

class VMMsgBox : public QDialog
{
    Q_OBJECT
public:
    // Control ids of the template; the push buttons from left to right.
    static constexpr int kCheckBoxId = 7405;
    static constexpr int kIconId = 7407;
    static constexpr int kRichEditId = 7406;
    static constexpr std::array<int, 4> kButtonIds = {7403, 7400, 7402, 7401};
    static constexpr int kPredefinedCount = 4;

    // One cell of the button table.
    struct ButtonCell
    {
        enum Kind { Hidden, Help, Result } kind = Hidden;
        const char* label = "";
        int result = 0;
    };
    // The cells of positions 1 to 4 of a button group (groups above 6 are shown as MB_OK).
    static std::array<ButtonCell, 4> ButtonRow(unsigned group);
    // Position (0 = leftmost, 3 = rightmost) of the default button for the style's default-button field.
    static int DefaultPosition(unsigned style);

    static int Show(const char* text, QWidget* parent, const char* caption, unsigned style, bool isRtf,
                    std::string helpFile);
    // As Show without help, in a box that grows (up to two thirds of the screen) until its text area
    // holds the whole text; the text is plain unless isRtf. A text longer than that opens at its first
    // line, or scrolled to its last one with openAtEnd.
    static int ShowFitted(const char* text, QWidget* parent, const char* caption, unsigned style,
                          bool isRtf = false, bool openAtEnd = false);
    // -1 without a window when the entry is suppressed.
    static int ShowPredefined(int number, QWidget* parent, const char* text, const char* caption,
                              unsigned style, bool isRtf, std::string helpFile);
    static void LoadIgnoreList(const std::string& settingsFile);
    static void SaveIgnoreList(const std::string& settingsFile);

    // The window a box belongs to, so that closing it returns to the window that raised it: the
    // caller's window, or the active modal window when the caller's is missing, hidden, disabled or
    // blocked by it, else the dialog of a quasi-modal run, else none.
    static QWidget* OwnerFor(QWidget* caller);

    static bool IsSuppressed(int number);
    static bool MaySuppress(int number);

    // Automatic answering (tests): when set, the box is built and initialised but not run; the hook
    // sees it and may tick the check box or press buttons (PressButton). When the hook leaves the box
    // open, its default button is pressed.
    using AutoAnswer = std::function<void(VMMsgBox&)>;
    static AutoAnswer SetAutoAnswer(AutoAnswer hook);
    // Without a screen (offscreen or minimal platform) a box answers with its default button unless
    // this is set; tests that drive a real modal run set it. Returns the previous setting.
    static bool SetModalWithoutScreen(bool allowed);
    // Opens a help file; false when it cannot be opened. The default opens an existing file with the
    // desktop's viewer.
    using HelpOpener = std::function<bool(const std::string& helpFile)>;
    static HelpOpener SetHelpOpener(HelpOpener opener);
    // The application's context help; false when not handled. None is installed by default.
    using ContextHelp = std::function<bool(int contextId)>;
    static ContextHelp SetContextHelp(ContextHelp handler);
    // The sound of an icon field (0x10..0x40); the default beeps.
    using Beeper = std::function<void(unsigned iconField)>;
    static Beeper SetBeeper(Beeper beeper);
    // The plain platform box the help handler shows when help is missing; the default is a QMessageBox,
    // replaced by a recorder while an automatic answer is set.
    using PlainBox = std::function<void(QWidget* owner, const std::string& text, const std::string& caption)>;
    static PlainBox SetPlainBox(PlainBox box);

    // What the box shows (for the automatic answer).
    QPushButton* Button(int position) const { return buttons_[position]; }
    QCheckBox* CheckBox() const { return checkBox_; }
    QLabel* IconLabel() const { return icon_; }
    QTextEdit* RichEdit() const { return richEdit_; }
    unsigned IconField() const { return style_ & 0xF0; }
    // Presses the button with the given control id, as a click does.
    void PressButton(int controlId);

protected:
    void reject() override; // Esc and the close box do nothing
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    explicit VMMsgBox(QWidget* parent);
    int DoModal();
    void OnInitDialog();
    void OnCommand(int controlId);
    bool OnHelp();
    int HelpPosition() const;
    static int RunBox(QWidget* parent, const char* caption, std::string body, unsigned style, int helpContext,
                      std::string helpFile, bool showCheck, int predefined, bool fitText = false,
                      bool openAtEnd = false);
    void fitToText();
    void centreWithoutShownOwner();

    unsigned style_ = 0;
    int helpContext_ = 0;
    std::string helpFile_;
    std::string caption_;
    std::string body_;
    bool showCheck_ = false;
    int predefined_ = -1;
    int checkState_ = 0;
    int endedWith_ = 0;
    bool ended_ = false;
    bool fitText_ = false;
    bool fitted_ = false;
    bool openAtEnd_ = false;

    QCheckBox* checkBox_ = nullptr;
    QLabel* icon_ = nullptr;
    QTextEdit* richEdit_ = nullptr;
    std::array<QPushButton*, 4> buttons_{};
};

namespace vemo {
// Routes the core's messages (showMessage) to the message box: information, warning and error give
// the asterisk, exclamation and hand icons with an OK button; the box belongs to the active window
// (VMMsgBox::OwnerFor).
void installMessageBoxHook();
} // namespace vemo
