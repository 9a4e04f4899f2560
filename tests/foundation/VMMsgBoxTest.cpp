/*
 * Drives VMMsgBox and checks what it shows, returns, sounds and remembers. In most tests an
 * automatic answer takes the user's place: it records the box in seen and presses buttons by
 * control id. The fixture also replaces the beeper, the plain box and the help opener with
 * recorders, and puts the previous ones back because they outlive a single box. The last four
 * tests run a real modal loop instead, where a timer acts on the box; it has to be started before
 * Show, which returns only when the box closes.
 */
#include "foundation/VMMsgBox.h"
#include "TestFolders.h"
#include "foundation/ModuleInfo.h"
#include "foundation/RtfHeader.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/ProfileFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What a box showed, seen through the automatic answer.
struct Seen
{
    std::vector<std::string> labels; // positions 1..4, empty when hidden
    // Both positions count from 0 at the left, as the index into labels does, and stay -1 when no
    // button qualifies.
    int focusPosition = -1;
    int defaultPosition = -1;
    bool checkShown = false;
    bool iconShown = false;
    std::string title;
    std::string text;
};

class MsgBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each setter returns the function it replaces, kept for TearDown. The new ones capture
        // this, so leaving them installed would let a later box call into a destroyed fixture.
        prevBeep_ = VMMsgBox::SetBeeper([this](unsigned icon) { beeps.push_back(icon); });
        prevPlain_ =
            VMMsgBox::SetPlainBox([this](QWidget*, const std::string& text, const std::string& caption) {
                plain.push_back(caption + "|" + text);
            });
        // Only "good.chm" counts as opened. For other names the false result makes the box report
        // the missing file through the plain box.
        prevHelp_ = VMMsgBox::SetHelpOpener([this](const std::string& f) {
            opened.push_back(f);
            return f == "good.chm";
        });
        ASSERT_TRUE(dir_.isValid());
        ini_ = dir_.filePath("VEMO.ini").toStdString();
        // The suppression flags are shared by all boxes. The file does not exist yet in the fresh
        // folder, so this load clears whatever an earlier test left set.
        VMMsgBox::LoadIgnoreList(ini_); // nothing suppressed
    }
    void TearDown() override
    {
        VMMsgBox::SetAutoAnswer(nullptr);
        VMMsgBox::SetBeeper(prevBeep_);
        VMMsgBox::SetPlainBox(prevPlain_);
        VMMsgBox::SetHelpOpener(prevHelp_);
        // Loading from a file that does not exist clears the flags, so no suppression carries over
        // into the next test.
        VMMsgBox::LoadIgnoreList(dir_.filePath("none.ini").toStdString());
    }
    // Answers every box by pressing the control id (0 = leave it to the default button).
    void answer(int controlId, bool tick = false)
    {
        // The control id and the tick are copied now, but extraPresses is read through this when a
        // box appears. It may therefore be filled before or after this call, as long as that
        // happens before Show.
        VMMsgBox::SetAutoAnswer([this, controlId, tick](VMMsgBox& box) {
            Seen s;
            for (int p = 0; p < 4; ++p) {
                QPushButton* b = box.Button(p);
                // isHidden asks about the button itself; isVisible would also be false whenever
                // the box around it is not on screen.
                s.labels.push_back(b->isHidden() ? "" : b->text().toStdString());
                // hasFocus needs an active window. focusWidget also names the child that would get
                // the focus once the box becomes active.
                if (b->hasFocus() || box.focusWidget() == b)
                    s.focusPosition = p;
                if (b->isDefault())
                    s.defaultPosition = p;
            }
            s.checkShown = !box.CheckBox()->isHidden();
            s.iconShown = !box.IconLabel()->isHidden();
            s.title = box.windowTitle().toStdString();
            s.text = box.RichEdit()->toPlainText().toStdString();
            seen.push_back(s);
            if (tick)
                box.CheckBox()->setChecked(true);
            // These come after the recording and before the final press, so a button that keeps
            // the box open can be tried first.
            for (int id : extraPresses)
                box.PressButton(id);
            if (controlId)
                box.PressButton(controlId);
        });
    }

    std::vector<unsigned> beeps;
    std::vector<std::string> plain;
    std::vector<std::string> opened;
    std::vector<Seen> seen;
    std::vector<int> extraPresses;
    QTemporaryDir dir_;
    std::string ini_;

private:
    VMMsgBox::Beeper prevBeep_;
    VMMsgBox::PlainBox prevPlain_;
    VMMsgBox::HelpOpener prevHelp_;
};

} // namespace

// A row has four cells filled from the right, with the help cell directly left of the group's
// first button: MB_OKCANCEL gives hidden, help, OK, Cancel. Hidden and help cells carry the result
// 0 because neither ends the box.
TEST(VMMsgBoxTable, ButtonGroups)
{
    struct Case
    {
        unsigned group;
        std::vector<std::string> labels; // "?" marks the help cell
        std::vector<int> results;
    };
    const std::vector<Case> cases = {
        {MB_OK, {"", "", "?", "OK"}, {0, 0, 0, IDOK}},
        {MB_OKCANCEL, {"", "?", "OK", "Cancel"}, {0, 0, IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {"?", "Abort", "Retry", "Ignore"}, {0, IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {"?", "Yes", "No", "Cancel"}, {0, IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {"", "?", "Yes", "No"}, {0, 0, IDYES, IDNO}},
        {MB_RETRYCANCEL, {"", "?", "Retry", "Cancel"}, {0, 0, IDRETRY, IDCANCEL}},
        {MB_CANCELTRYCONTINUE,
         {"?", "Cancel", "Try Again", "Continue"},
         {0, IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    for (const Case& c : cases) {
        auto row = VMMsgBox::ButtonRow(c.group);
        for (int p = 0; p < 4; ++p) {
            std::string label = row[p].kind == VMMsgBox::ButtonCell::Help     ? "?"
                                : row[p].kind == VMMsgBox::ButtonCell::Hidden ? ""
                                                                              : row[p].label;
            EXPECT_EQ(label, c.labels[p]) << "group " << c.group << " position " << p + 1;
            EXPECT_EQ(row[p].result, c.results[p]) << "group " << c.group << " position " << p + 1;
        }
    }
}

TEST(VMMsgBoxTable, DefaultButtonCountsFromTheRight)
{
    struct Case
    {
        unsigned style;
        int position; // 0 = leftmost
    };
    // The position is 3 minus the default-button number held in bits 8 to 11: MB_DEFBUTTON2 is
    // 0x100 and gives 2, MB_DEFBUTTON4 is 0x300 and gives 0. Numbers above 3, as in 0x400 and
    // 0xF00, fall back to the rightmost button, and the other style bits have no influence.
    const std::vector<Case> cases = {
        {MB_YESNO, 3},
        {MB_OKCANCEL | MB_DEFBUTTON1, 3},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, 2},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 1},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON4, 0},
        {0x400, 3},
        {0xF00 | MB_YESNO, 3},
        {MB_YESNO | MB_ICONQUESTION | 0xFFFF0000u, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMMsgBox::DefaultPosition(c.style), c.position) << "style " << std::hex << c.style;
}

TEST_F(MsgBoxTest, OkWithoutHelpShowsOnlyOk)
{
    answer(0);
    EXPECT_EQ(VMMsgBox::Show("Hello", nullptr, "Cap", MB_OK, false, ""), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    // Without a help file the help cell at position 2 is hidden and its label is recorded as
    // empty.
    EXPECT_EQ(seen[0].labels, (std::vector<std::string>{"", "", "", "OK"}));
    EXPECT_EQ(seen[0].title, "Cap");
    EXPECT_FALSE(seen[0].checkShown);
    EXPECT_FALSE(seen[0].iconShown);
    EXPECT_TRUE(beeps.empty());
}

TEST_F(MsgBoxTest, YesNoQuestionDefaultsToNo)
{
    // Nothing is pressed, so the default button answers. The style names none, which makes it the
    // rightmost one, "No".
    answer(0);
    EXPECT_EQ(VMMsgBox::Show("Sure?", nullptr, "Q", MB_YESNO | MB_ICONQUESTION, false, ""), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].labels, (std::vector<std::string>{"", "", "Yes", "No"}));
    EXPECT_EQ(seen[0].focusPosition, 3);
    EXPECT_EQ(seen[0].defaultPosition, 3);
    EXPECT_TRUE(seen[0].iconShown);
    EXPECT_EQ(beeps, (std::vector<unsigned>{MB_ICONQUESTION}));

    // The control ids do not follow the positions: 7400 is index 1, 7402 is index 2 and 7401 is
    // index 3. What an id means depends on the group, so 7402 is "Yes" here but "OK" in
    // MB_OKCANCEL.
    answer(7402); // "Yes"
    EXPECT_EQ(VMMsgBox::Show("Sure?", nullptr, "Q", MB_YESNO | MB_ICONQUESTION, false, ""), IDYES);
}

TEST_F(MsgBoxTest, HelpButtonKeepsTheBoxOpen)
{
    extraPresses = {7400}; // "Help" at position 2 of MB_OKCANCEL
    answer(7402);
    // Help is pressed first and calls the opener, but gives no answer; the box is still there for
    // 7402 to end it with IDOK.
    EXPECT_EQ(VMMsgBox::Show("x", nullptr, "c", MB_OKCANCEL, false, "good.chm"), IDOK);
    EXPECT_EQ(seen[0].labels, (std::vector<std::string>{"", "Help", "OK", "Cancel"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"good.chm"}));
    EXPECT_TRUE(plain.empty());

    // extraPresses still holds the help button, so it is pressed again before Cancel. This time
    // the opener returns false and the message goes to the plain box, recorded as caption, bar,
    // text.
    answer(7401);
    EXPECT_EQ(VMMsgBox::Show("x", nullptr, "c", MB_OKCANCEL, false, "missing.chm"), IDCANCEL);
    EXPECT_EQ(plain,
              (std::vector<std::string>{
                  "File not found.|Help file not found.  Please ask vendor for updated help file(s)"}));
}

TEST_F(MsgBoxTest, HiddenHelpCannotBePressed)
{
    extraPresses = {7402}; // the help cell of MB_OK, hidden without help
    answer(0);
    // The press on the hidden cell must do nothing: it neither opens help nor ends the box, and
    // the default button then gives IDOK.
    EXPECT_EQ(VMMsgBox::Show("x", nullptr, "c", MB_OK, false, ""), IDOK);
    EXPECT_TRUE(opened.empty());
}

TEST_F(MsgBoxTest, IconsAndSounds)
{
    answer(0);
    // Boxes are recorded in loop order, so seen[3] belongs to 0x40, the last value with an icon.
    // 0x50 and 0 get neither an icon nor a sound, which leaves four beeps for six boxes.
    for (unsigned icon : {0x10u, 0x20u, 0x30u, 0x40u, 0x50u, 0x0u})
        VMMsgBox::Show("x", nullptr, "c", MB_OK | icon, false, "");
    EXPECT_EQ(beeps, (std::vector<unsigned>{0x10, 0x20, 0x30, 0x40}));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_TRUE(seen[3].iconShown);
    EXPECT_FALSE(seen[4].iconShown);
    EXPECT_FALSE(seen[5].iconShown);
}

TEST_F(MsgBoxTest, PlainTextShowsExactlyAsTyped)
{
    answer(0);
    // These texts hold what RTF would take as markup: braces and a backslash, and a digit or a
    // space at the start, which right after a control word would be read as its number or its
    // delimiter. The body comes back with one closing line break added.
    VMMsgBox::Show("a {b} c:\\d\nnext", nullptr, "c", MB_OK, false, "");
    VMMsgBox::Show("42 items", nullptr, "c", MB_OK, false, "");
    VMMsgBox::Show(" lead", nullptr, "c", MB_OK, false, "");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "a {b} c:\\d\nnext\n");
    EXPECT_EQ(seen[1].text, "42 items\n");
    EXPECT_EQ(seen[2].text, " lead\n");
}

TEST(EscapeRtfText, EscapesInOrder)
{
    struct Case
    {
        std::string in, out;
    };
    // Backslashes have to be doubled before braces and line breaks are replaced, or the ones added
    // by those replacements would be doubled too. A backslash followed by a brace thus becomes
    // three backslashes and the brace. A line break is kept, with \par put before it.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"{x}", "\\{x\\}"},
        {"\\{", "\\\\\\{"},
        {"l1\nl2\n", "l1\\par\nl2\\par\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The function changes its argument in place, so it works on a copy and c.in stays intact
        // for the failure message.
        std::string s = c.in;
        EscapeRtfText(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST_F(MsgBoxTest, RtfBodyIsUsedUnchanged)
{
    answer(0);
    // With the RTF flag set the caller supplies the whole document, header and closing brace
    // included, and must escape literal braces itself. Escaping this body again would show the
    // control words as text.
    std::string rtf = std::string(vemo::kStandardRtfHeader) + "\\cf10 Red \\{x\\}\\par }";
    VMMsgBox::Show(rtf.c_str(), nullptr, "c", MB_OK, true, "");
    EXPECT_EQ(seen[0].text, "Red {x}\n");
}

TEST_F(MsgBoxTest, PredefinedSampleMessages)
{
    answer(0);
    // Null text and caption select the ones stored with the entry. Entries 0 and 1 bring their own
    // wording, and entry 1 is passed as RTF because its text is formatted. Entry 2 offers no check
    // box.
    EXPECT_EQ(VMMsgBox::ShowPredefined(0, nullptr, nullptr, nullptr, MB_OK, false, ""), IDOK);
    EXPECT_EQ(VMMsgBox::ShowPredefined(1, nullptr, nullptr, nullptr, MB_OK, true, ""), IDOK);
    EXPECT_EQ(VMMsgBox::ShowPredefined(2, nullptr, nullptr, nullptr, MB_OK, false, ""), IDOK);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].title, "Sample Message Box");
    EXPECT_EQ(seen[0].text, "This is a sample message box.\n\nHope all works well!\n");
    EXPECT_TRUE(seen[0].checkShown);
    EXPECT_EQ(seen[1].title, "Sample RTF Message Box");
    EXPECT_EQ(seen[1].text, "Rich Text Sample:\n\nEmphasize your message however YOU want to!\n");
    // Entry 1 has a help context, so its MB_OK box shows "Help".
    EXPECT_EQ(seen[1].labels, (std::vector<std::string>{"", "", "Help", "OK"}));
    EXPECT_EQ(seen[2].title, "Simulation Warning");
    EXPECT_FALSE(seen[2].checkShown);
}

TEST_F(MsgBoxTest, SuppressionWrittenAndReadBack)
{
    // The tick is set while the box is open, and closing it is what marks entry 3 as suppressed.
    answer(0, /*tick=*/true);
    EXPECT_EQ(VMMsgBox::ShowPredefined(3, nullptr, "Clock warning", "Clocks", MB_OK | MB_ICONEXCLAMATION,
                                       false, ""),
              IDOK);
    EXPECT_TRUE(VMMsgBox::IsSuppressed(3));
    seen.clear();
    // A suppressed entry returns -1 at once, a value no button gives. seen was emptied just
    // before, so its staying empty proves that no box came up.
    EXPECT_EQ(VMMsgBox::ShowPredefined(3, nullptr, "Clock warning", "Clocks", MB_OK, false, ""), -1);
    EXPECT_TRUE(seen.empty());

    VMMsgBox::SaveIgnoreList(ini_);
    // Each suppressed index is written with a space after it. Reading the value through the
    // profile functions trims that blank, hence "3" in the next check.
    EXPECT_NE(vemo::test::readFileBytes(ini_).find("IgnoreMessageBox=3 "), std::string::npos);
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "IgnoreMessageBox", "ERROR", ini_), "3");

    // Clears the flags in memory first, so that the flag found after the next load can only have
    // come from the file.
    VMMsgBox::LoadIgnoreList(dir_.filePath("absent.ini").toStdString());
    EXPECT_FALSE(VMMsgBox::IsSuppressed(3));
    VMMsgBox::LoadIgnoreList(ini_);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(VMMsgBox::IsSuppressed(i), i == 3) << i;

    // An unticked box clears the flag again; the simulation warning can never be suppressed.
    VMMsgBox::LoadIgnoreList(ini_);
    answer(0, /*tick=*/false);
    VMMsgBox::LoadIgnoreList(dir_.filePath("absent.ini").toStdString());
    answer(0, true);
    // The tick is set on entry 2 although its check box is hidden, and it must have no effect.
    // With no flag left, saving still writes the key, with an empty value.
    VMMsgBox::ShowPredefined(2, nullptr, nullptr, nullptr, MB_OK, false, "");
    EXPECT_FALSE(VMMsgBox::IsSuppressed(2));
    VMMsgBox::SaveIgnoreList(ini_);
    EXPECT_NE(vemo::test::readFileBytes(ini_).find("IgnoreMessageBox=\r\n"), std::string::npos);
}

TEST_F(MsgBoxTest, IgnoreListParsing)
{
    struct Case
    {
        const char* value;
        bool flags[4];
    };
    // The value is split at spaces and the number at the start of each word sets that flag.
    // Numbers without an entry, such as 7, -1, 4 or one too large, are skipped. A word that is no
    // number counts as 0, so "junk" sets entry 0; the exception is "ERROR", which sets nothing.
    const std::vector<Case> cases = {
        {"0 7 2", {true, false, true, false}},
        {"3 ", {false, false, false, true}},
        {"ERROR", {false, false, false, false}},
        {"", {false, false, false, false}},
        {"x 2", {true, false, true, false}}, // a leading non-number counts as 0
        {"-1 4 99999999999999999999 1", {false, true, false, false}},
        {"1,2", {false, true, false, false}}, // one word: its number is 1
        {"  3", {false, false, false, true}},
        {"junk", {true, false, false, false}},
    };
    for (const Case& c : cases) {
        // Every row overwrites the same key, and loading replaces all four flags, so no row
        // depends on the one before it.
        ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "IgnoreMessageBox", c.value, ini_))
            << c.value;
        VMMsgBox::LoadIgnoreList(ini_);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(VMMsgBox::IsSuppressed(i), c.flags[i]) << "'" << c.value << "' entry " << i;
    }
}

TEST_F(MsgBoxTest, CoreMessagesGoThroughTheBox)
{
    answer(0);
    // The hook is shared by the whole program. Setting it to null hands back the current one,
    // which is restored below so that later messages do not end up in a box.
    auto prev = vemo::setMessageHook(nullptr);
    vemo::installMessageBoxHook();
    vemo::showMessage(vemo::MessageKind::Error, "Broken {file}", "Load");
    vemo::setMessageHook(prev);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Load");
    EXPECT_EQ(seen[0].text, "Broken {file}\n");
    // The error kind reaches the box as the MB_ICONHAND style, which is what the beeper was given.
    EXPECT_EQ(beeps, (std::vector<unsigned>{MB_ICONHAND}));
}

TEST_F(MsgBoxTest, NullCaptionIsTheProductName)
{
    answer(0);
    VMMsgBox::Show("x", nullptr, nullptr, MB_OK, false, "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, GetProductNameText());
    EXPECT_FALSE(seen[0].title.empty());
}

TEST_F(MsgBoxTest, EscapeDoesNotCloseARunningBox)
{
    // A real modal run: Esc first, then a click on "No".
    const bool wasAllowed = VMMsgBox::SetModalWithoutScreen(true);
    bool stillOpenAfterEsc = false;
    // Fires inside the loop that Show starts. The state after Esc has to be read before the click
    // on "No", since that click closes the box and lets Show return.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        auto* box = qobject_cast<VMMsgBox*>(w);
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        stillOpenAfterEsc = box->isVisible();
        box->Button(3)->click();
    });
    EXPECT_EQ(VMMsgBox::Show("Really?", nullptr, "c", MB_YESNO, false, ""), IDNO);
    VMMsgBox::SetModalWithoutScreen(wasAllowed);
    EXPECT_TRUE(stillOpenAfterEsc);
}

// Y and N without a modifier answer Yes and No wherever the focus is in a running box; with a modifier,
// or in a box without that button, they leave the box open (it is then ended by its last button).
TEST_F(MsgBoxTest, YAndNAnswerYesAndNo)
{
    const bool wasAllowed = VMMsgBox::SetModalWithoutScreen(true);
    struct Case
    {
        const char* name;
        unsigned style;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focus; // the button position given the focus, -1: the text
        // Where the key must be ignored, this is the result of the rightmost button clicked
        // afterwards. It differs from what the key would have given, so the two cases cannot be
        // confused: Shift+Y expects IDNO, and Ctrl+N expects IDCANCEL rather than IDNO.
        int answer;
    } cases[] = {
        {"Y, focus on No", MB_YESNO, Qt::Key_Y, Qt::NoModifier, 3, IDYES},
        {"N, focus on Yes", MB_YESNO, Qt::Key_N, Qt::NoModifier, 2, IDNO},
        {"Y, focus in the text", MB_YESNOCANCEL, Qt::Key_Y, Qt::NoModifier, -1, IDYES},
        {"N, three buttons", MB_YESNOCANCEL, Qt::Key_N, Qt::NoModifier, 3, IDNO},
        {"Shift+Y", MB_YESNO, Qt::Key_Y, Qt::ShiftModifier, 3, IDNO},
        {"Ctrl+N", MB_YESNOCANCEL, Qt::Key_N, Qt::ControlModifier, 1, IDCANCEL},
        {"Y without a Yes", MB_OKCANCEL, Qt::Key_Y, Qt::NoModifier, 3, IDCANCEL},
        {"N without a No", MB_OK, Qt::Key_N, Qt::NoModifier, 3, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (int p = 0; p < 4; ++p)
                labels << box->Button(p)->text();
            // The key goes to the widget that has the focus, either the text or one button, so the
            // box has to catch it wherever it arrives.
            QWidget* target = c.focus < 0 ? static_cast<QWidget*>(box->RichEdit()) : box->Button(c.focus);
            target->setFocus();
            QTest::keyClick(target, c.key, c.modifiers);
            // Left open: the rightmost button ends it.
            if (box->isVisible())
                QTest::mouseClick(box->Button(3), Qt::LeftButton);
        });
        EXPECT_EQ(VMMsgBox::Show("Save changes to Untitled?", nullptr, "c", c.style, false, ""), c.answer);
        // The texts stay.
        if (c.style == MB_YESNO) {
            // The labels hold no ampersand, so the keys work without a marked letter in the text.
            // Hidden buttons have an empty text.
            EXPECT_EQ(labels, (QStringList{"", "", "Yes", "No"}));
        }
    }
    VMMsgBox::SetModalWithoutScreen(wasAllowed);
}

// A body longer than the box opens at its first line, plain or rich text; the last line is reached by
// scrolling.
TEST_F(MsgBoxTest, ALongBodyOpensAtItsFirstLine)
{
    const bool wasAllowed = VMMsgBox::SetModalWithoutScreen(true);
    std::string plainBody = "Do you wish to Continue?";
    std::string rtfBody = std::string(vemo::kStandardRtfHeader) + "\\b Do you wish to Continue?\\b0\\par\n";
    // Forty more lines make the body taller than a standard box. Both forms start with the same
    // sentence, so one check on the first visible line serves them both.
    for (int i = 1; i <= 40; ++i) {
        plainBody += vemo::strFormat("\nDetail line %d", i);
        rtfBody += vemo::strFormat("Detail line %d\\par\n", i);
    }
    rtfBody += "}";
    struct BodyCase
    {
        const char* name;
        const std::string& body;
        bool isRtf;
    };
    // BodyCase keeps only a reference to its text, so both strings have to live until the loop
    // ends.
    for (const BodyCase& c : {BodyCase{"plain", plainBody, false}, BodyCase{"rtf", rtfBody, true}}) {
        SCOPED_TRACE(c.name);
        std::string firstShown;
        int scrolled = -1, scrollRange = 0;
        // The delay lets the box be laid out and scrolled before its scroll bar is read; the click
        // at the end is what lets Show return.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTextEdit* edit = box->RichEdit();
            scrolled = edit->verticalScrollBar()->value();
            scrollRange = edit->verticalScrollBar()->maximum();
            // The point is measured from the top left of the visible area, so this is the first
            // line on view and not simply the first of the document.
            firstShown = edit->cursorForPosition(QPoint(4, 4)).block().text().toStdString();
            QTest::mouseClick(box->Button(3), Qt::LeftButton);
        });
        EXPECT_EQ(VMMsgBox::Show(c.body.c_str(), nullptr, "c", MB_OK, c.isRtf, ""), IDOK);
        // Without this the next check would prove nothing: a box with no scroll range is at 0 in
        // any case.
        EXPECT_GT(scrollRange, 0) << "the body is longer than the box";
        EXPECT_EQ(scrolled, 0);
        EXPECT_EQ(firstShown, "Do you wish to Continue?");
    }
    VMMsgBox::SetModalWithoutScreen(wasAllowed);
}

// A fitted box grows until its text area holds its text: no scrolling, every line whole; the same text
// in a plain box keeps the standard size and scrolls, and a short text keeps it in both. Beyond two
// thirds of the screen a fitted box scrolls too, opening at its first line or, when asked, at its last.
TEST_F(MsgBoxTest, AFittedBoxHoldsItsWholeText)
{
    const bool wasAllowed = VMMsgBox::SetModalWithoutScreen(true);
    // Every line ends with a line break, so the text closes with an empty line. The number makes
    // each line distinct.
    auto body = [](int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += vemo::strFormat(
                "ChipInstance:   \"Filter0\"   CAMInstance   \"Stage%d\"    Parameter: \"Fo\" "
                "Requested: 10 Actual: 10.2\n",
                i);
        return text;
    };
    // A line count of 0 stands for the short text "Done.". The counts 12 and 400 lie on either
    // side of the limit up to which a fitted box can still grow.
    struct Case
    {
        const char* name;
        int lines;
        bool fitted;
        bool atEnd; // opened at its end
        bool scrolls;
        bool standardSize;
    } cases[] = {{"plain, short", 0, false, false, false, true},
                 {"fitted, short", 0, true, false, false, true},
                 {"fitted, short, at its end", 0, true, true, false, true},
                 {"plain", 12, false, false, true, true},
                 {"fitted", 12, true, false, false, false},
                 {"fitted, beyond the screen", 400, true, false, true, false},
                 {"fitted, beyond the screen, at its end", 400, true, true, true, false}};
    // Taken from the first row and compared with all later ones, so the first row has to be a
    // short text in a plain box.
    QSize standard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.lines ? body(c.lines) : "Done.";
        int scrollRange = -1, hScrollRange = -1, scrolledTo = -1;
        bool lastLineShown = false;
        QSize size;
        QRect edit, button;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            scrollRange = box->RichEdit()->verticalScrollBar()->maximum();
            scrolledTo = box->RichEdit()->verticalScrollBar()->value();
            // A cursor placed at the end of the document gives the rectangle of the last line in
            // viewport coordinates; it counts as shown only when it lies entirely inside the
            // visible area.
            QTextCursor last(box->RichEdit()->document());
            last.movePosition(QTextCursor::End);
            lastLineShown = box->RichEdit()->viewport()->rect().contains(box->RichEdit()->cursorRect(last));
            hScrollRange = box->RichEdit()->horizontalScrollBar()->maximum();
            size = box->size();
            edit = box->RichEdit()->geometry();
            button = box->Button(3)->geometry();
            QTest::mouseClick(box->Button(3), Qt::LeftButton);
        });
        const int answer =
            c.fitted
                ? VMMsgBox::ShowFitted(text.c_str(), nullptr, "c", MB_OK | MB_ICONWARNING, false, c.atEnd)
                : VMMsgBox::Show(text.c_str(), nullptr, "c", MB_OK | MB_ICONWARNING, false, "");
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(scrollRange > 0, c.scrolls) << scrollRange;
        // At its end a box stands at the maximum of its scroll bar. For the short text that
        // maximum is 0, so opening at the end changes nothing there.
        EXPECT_EQ(scrolledTo, c.atEnd ? scrollRange : 0);
        // The end is visible if the box opened there or if nothing needs scrolling. The plain box
        // with 12 lines meets neither condition, so its last line must be out of view.
        EXPECT_EQ(lastLineShown, c.atEnd || !c.scrolls);
        EXPECT_EQ(hScrollRange, 0);
        // The button stays below the text, inside the box.
        EXPECT_GT(button.top(), edit.bottom());
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(button));
        if (standard.isEmpty())
            standard = size;
        EXPECT_EQ(size == standard, c.standardSize) << size.width() << "x" << size.height();
    }
    VMMsgBox::SetModalWithoutScreen(wasAllowed);
}
