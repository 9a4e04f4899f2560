// The dialog "Signal Generator Control" rendered offscreen, and the hover picture buttons.
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/CHoverButton.h"
#include "simulation/ui/SigGenDialog.h"

#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

// Drives a SigGenDialog over a local sigGen and checks both ends: what the widgets show and what
// the generator has stored. Type and output mode are mostly set on the generator before the dialog
// is built, because the constructor lays out the groups from them. Message texts reach the fixture
// through a program-wide hook, while the file chooser and the modal run are replaced through
// static hooks of the dialog. All of these outlive a single test, so the fixture puts them back
// afterwards. The hover buttons are tested apart, with events sent straight to them.
class GeneratorDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds the fixture's address, so it must be unhooked before the fixture is
        // destroyed; the returned hook is kept for that.
        previous = vemo::setMessageHook([this](vemo::MessageKind, const std::string& text,
                                               const std::string&) { messages.push_back(text); });
    }
    void TearDown() override
    {
        vemo::setMessageHook(previous);
        // The hooks set by the tests capture locals of the test body by reference. Those are gone
        // by now, so a hook left in place would be called with dangling references.
        SigGenDialog::SetChooseHook(nullptr);
        SigGenDialog::SetDriver(nullptr);
    }
    vemo::MessageHook previous;
    std::vector<std::string> messages;
};

// The slot of every parameter group (0 hidden) for a type and output mode.
std::vector<int> slotsOf(SigGenDialog& d)
{
    std::vector<int> out;
    // Group numbers 0 to 9 run in the order listed at Case::expected, so the vectors can be
    // compared directly.
    for (int g = 0; g < 10; ++g)
        out.push_back(d.SlotOf(g));
    return out;
}

TEST_F(GeneratorDialog, LayoutFollowsTypeAndOutput)
{
    struct Case
    {
        const char* name;
        int type;
        bool differential;
        std::vector<int>
            expected; // amplitude, DC, frequency, phase, common mode, duty, delay, width, period, file
    };
    // Slots may stay empty. The single-ended square puts duty in slot 6 and leaves slot 5, which
    // the differential sine uses for common mode; the data file puts its file group in 1, common
    // mode in 3 and DC in 4, with nothing in 2.
    const Case cases[] = {
        {"sine differential", sigGen::kSine, true, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
        {"square single-ended", sigGen::kSquare, false, {1, 2, 3, 4, 0, 6, 0, 0, 0, 0}},
        {"pulse single-ended", sigGen::kPulse, false, {1, 2, 0, 0, 0, 0, 3, 4, 6, 0}},
        {"text data file differential", sigGen::kDataFile, true, {0, 4, 0, 0, 3, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        sigGen g;
        g.SetDifferential(c.differential);
        g.SetType(c.type);
        SigGenDialog d(g);
        EXPECT_EQ(slotsOf(d), c.expected) << c.name;
        auto* dc = static_cast<QGroupBox*>(d.Control(4066));
        EXPECT_EQ(dc->title().toStdString(), c.differential ? "Differential Offset" : "DC Offset") << c.name;
        // grab() renders the widget without showing it, so no window has to be on screen.
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(shot.isNull()) << c.name;
    }
}

TEST_F(GeneratorDialog, OpensWithTheCurrentTypeChecked)
{
    sigGen g;
    g.SetType(9); // not a type: becomes sine
    // Building the dialog is what turns 9 into sine. SetType keeps an unknown type, as the empty
    // summary for type 9 in SignalGeneratorTest.cpp shows.
    SigGenDialog d(g);
    EXPECT_EQ(g.GetType(), sigGen::kSine);
    EXPECT_TRUE(d.TypeButton(sigGen::kSine)->IsChecked());
    EXPECT_FALSE(d.TypeButton(sigGen::kSquare)->IsChecked());
    EXPECT_EQ(d.windowTitle().toStdString(), "Signal Generator Control");
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    // Field texts are a number, a space and a prefix: 20000 gives "20 k", and a value without a
    // prefix keeps the space, as in "1 " and "2 " further down.
    EXPECT_EQ(static_cast<QLineEdit*>(d.Control(4005))->text().toStdString(), "20 k");
    EXPECT_EQ(d.HelpContext(), 0x8FA10FD7u);
}

TEST_F(GeneratorDialog, TypeButtonsSelectOneType)
{
    sigGen g;
    SigGenDialog d(g);
    QTest::mouseClick(d.TypeButton(sigGen::kSquare), Qt::LeftButton);
    EXPECT_EQ(g.GetType(), sigGen::kSquare);
    for (int t = 1; t <= 6; ++t)
        EXPECT_EQ(d.TypeButton(t)->IsChecked(), t == sigGen::kSquare) << t;
    // Group 5 is duty. Its slot shows that the click laid the dialog out again and did not merely
    // change the type.
    EXPECT_EQ(d.SlotOf(5), 6);
}

TEST_F(GeneratorDialog, InvalidFieldsAreRefusedAndDoneStaysOpen)
{
    sigGen g;
    g.SetType(sigGen::kSine);
    SigGenDialog d(g);
    QLineEdit* f = d.Edit(4005);
    // setText only changes the text; the value is checked and stored when StoreField or OnDone
    // runs.
    f->setText("0");
    EXPECT_FALSE(d.StoreField(4005));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Enter a value greater than 0.000000.");
    EXPECT_EQ(f->text().toStdString(), "20 k"); // the previous text is back
    EXPECT_DOUBLE_EQ(g.frequency, 20000.0);

    f->setText("abc");
    // OnDone checks the fields itself, so it refuses the bad text without a StoreField call before
    // it.
    EXPECT_FALSE(d.OnDone());
    EXPECT_EQ(messages.back(), "Please enter a number.");
    // The prefix is also read without a space: 1.5 times 1000 is stored as 1500.
    f->setText("1.5k");
    EXPECT_TRUE(d.OnDone());
    EXPECT_DOUBLE_EQ(g.frequency, 1500.0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A bad value typed into the shown dialog's Frequency field and left by every road gives one box: the
// field gets its previous text and value back and the focus with its text selected. The road's own work
// is taken by the check, except the output button's, whose mode follows the click. A mouse road is
// taken as one click and as a press and a release apart (the check then waits for the release).
TEST_F(GeneratorDialog, ABadValueGivesOneBoxOnEveryRoad)
{
    // Takes the place of the recording hook from SetUp, so the messages appear as real VMMsgBox
    // windows. TearDown still restores the hook that was there before the test.
    vemo::installMessageBoxHook();
    const bool previousModal = VMMsgBox::SetModalWithoutScreen(true);
    std::vector<std::string> boxes;
    std::set<std::string> captions;
    // Declared after boxes and captions, which its handler holds by reference, so it is destroyed
    // before them.
    QTimer answer;
    // A modal box holds up the call that raised it, so the test body cannot answer it. The timer
    // keeps firing while the box is up, records its text and presses OK.
    QObject::connect(&answer, &QTimer::timeout, [&boxes, &captions] {
        auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back(box->RichEdit()->toPlainText().trimmed().toStdString());
        captions.insert(box->windowTitle().toStdString());
        for (int i = 0; i < 4; ++i)
            if (box->Button(i)->isVisible() && box->Button(i)->text() == "OK")
                QTest::mouseClick(box->Button(i), Qt::LeftButton);
    });
    // Ticks of 20 ms leave about three chances to answer within the 60 ms between press and
    // release, and about seven within the 150 ms wait.
    answer.start(20);
    struct Road
    {
        const char* name;
        const char* typed;
        int key;    // a key pressed in the field, or 0
        int target; // the control clicked, or 0
        const char* box;
        bool singleEnded; // the output mode after the road
    };
    const char* const notANumber = "Please enter a number.";
    const Road roads[] = {
        {"Enter", "xyz", Qt::Key_Return, 0, notANumber, false},
        {"Tab", "xyz", Qt::Key_Tab, 0, notANumber, false},
        {"Done", "xyz", 0, SigGenDialog::kDone, notANumber, false},
        {"Single-ended", "xyz", 0, SigGenDialog::kSingleEnded, notANumber, true},
        {"SQUARE", "xyz", 0, 4053, notANumber, false},
        {"another edit", "xyz", 0, 4002, notANumber, false},
        {"another edit, a frequency of 0", "0", 0, 4002, "Enter a value greater than 0.000000.", false},
    };
    for (const Road& road : roads) {
        for (const bool apart : {false, true}) {
            // Key roads have no mouse press to split, so they run once. Two key roads and five
            // mouse roads give 2 + 5 * 2 = 12 runs.
            if (apart && !road.target)
                continue;
            SCOPED_TRACE(std::string(road.name) + (apart ? ", pressed and released apart" : ""));
            // Emptied for each run so that the count is per road; captions collects over all runs
            // and is compared once at the end.
            boxes.clear();
            sigGen g;
            g.SetType(sigGen::kSine);
            SigGenDialog d(g);
            d.show();
            d.activateWindow();
            // Without an active window QApplication::focusWidget() is null, and the focus check
            // below could not hold.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            QLineEdit* f = d.Edit(4005);
            QTest::mouseClick(f, Qt::LeftButton);
            // Selects the old text, so that the typed characters replace "20 k" instead of being
            // added to it.
            QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f, road.typed);
            if (road.key) {
                QTest::keyClick(f, Qt::Key(road.key));
            } else if (QWidget* target = d.Control(road.target); !apart) {
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
            } else {
                QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::qWait(60);
                QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
            }
            // Time for a second box, which would follow the first at once.
            QTest::qWait(150);
            // Comparing the whole vector fails for no box, for a second box and for a wrong text
            // alike.
            EXPECT_EQ(boxes, std::vector<std::string>{road.box});
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(f->text().toStdString(), "20 k");
            EXPECT_DOUBLE_EQ(g.frequency, 20000.0);
            EXPECT_EQ(QApplication::focusWidget(), f);
            EXPECT_EQ(f->selectedText(), f->text());
            EXPECT_EQ(g.GetType(), sigGen::kSine);
            for (int t = 1; t <= 6; ++t)
                EXPECT_EQ(d.TypeButton(t)->IsChecked(), t == sigGen::kSine) << "type button " << t;
            EXPECT_EQ(g.IsDifferential(), !road.singleEnded);
            // Leaving differential mode adds the common mode of 2 to the offset: 0 + 2 = 2. The
            // other roads leave it at 0.
            EXPECT_DOUBLE_EQ(g.dcOffset, road.singleEnded ? 2.0 : 0.0);
            EXPECT_DOUBLE_EQ(g.amplitude, 1.0);
            EXPECT_EQ(d.Edit(4002)->text().toStdString(), "1 ");
            d.OnDone();
        }
    }
    answer.stop();
    VMMsgBox::SetModalWithoutScreen(previousModal);
    // The boxes name no caption of their own: the program's title.
    EXPECT_EQ(captions, std::set<std::string>{"QuorlexDesigner2"});
}

TEST_F(GeneratorDialog, PulseTimingIsCheckedOnlyWithAPeriod)
{
    sigGen g;
    g.SetType(sigGen::kPulse);
    SigGenDialog d(g);
    d.Edit(4007)->setText("2m");
    d.Edit(4080)->setText("2m");
    // The period is still 0, so a delay and a width of 2 ms each are accepted with nothing to
    // compare them with.
    EXPECT_TRUE(d.StoreField(4007));
    EXPECT_TRUE(d.StoreField(4080));
    // 3 ms is shorter than 2 + 2 = 4 ms, so the period is refused and the stored one stays 0.
    d.Edit(4092)->setText("3m");
    EXPECT_FALSE(d.StoreField(4092));
    EXPECT_EQ(messages.back(), "Pulse period must be greater than or equal to delay + width (4 ms).");
    EXPECT_DOUBLE_EQ(g.pulsePeriod, 0.0);
    // While this flag is set CheckPulseTiming reports nothing, so it has to be cleared once the
    // message is done or later errors would go unnoticed.
    EXPECT_FALSE(g.pulseMessageShowing);
}

TEST_F(GeneratorDialog, EscapeAndCloseDoNothing)
{
    sigGen g;
    SigGenDialog d(g);
    d.show();
    // A plain QDialog rejects itself on Escape and hides on close(); this one stays until OnDone
    // succeeds.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.OnDone());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(GeneratorDialog, OutputModeShiftsTheOffsetAndFollowsTheAllowedFlag)
{
    sigGen g;
    g.differentialAllowed = false;
    SigGenDialog d(g);
    EXPECT_FALSE(d.Control(SigGenDialog::kDifferential)->isEnabled());
    static_cast<QRadioButton*>(d.Control(SigGenDialog::kSingleEnded))->click();
    EXPECT_FALSE(g.IsDifferential());
    EXPECT_EQ(d.Edit(4003)->text().toStdString(), "2 ");
    EXPECT_EQ(d.SlotOf(4), 0);
    EXPECT_EQ(d.HelpContext(), 0x8FA10FE8u);
}

TEST_F(GeneratorDialog, DataFileChooserReopensUntilAFileLoads)
{
    QTemporaryDir dir;
    const std::string good = dir.path().toStdString() + "/good.csv";
    const std::string bad = dir.path().toStdString() + "/bad.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the dialog reads the file.
    std::ofstream(good) << "Time,Voltage\n0,0\n0.001,1\n";
    std::ofstream(bad) << "nothing here\n";
    std::vector<std::string> answers = {bad, good};
    int asked = 0;
    // Each call hands out the next answer: the unreadable file first, then the good one. The count
    // of 2 below shows that the chooser came back once and then stopped.
    SigGenDialog::SetChooseHook([&](const std::string&, int) { return answers[size_t(asked++)]; });
    sigGen g;
    g.SetType(sigGen::kSine);
    SigGenDialog d(g);
    // Without samples the data-file button opens the chooser at once.
    QTest::mouseClick(d.TypeButton(sigGen::kDataFile), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(g.GetDataFileName(), good);
    EXPECT_TRUE(g.HasSamples());
    // The field shows the bare file name, while the generator keeps the full path.
    EXPECT_EQ(d.Edit(SigGenDialog::kFileName)->text().toStdString(), "good.csv");
    EXPECT_TRUE(d.Control(SigGenDialog::kDone)->isEnabled());
    EXPECT_EQ(SigGenDialog::LastFilterIndex(), 0);

    // Cancel clears the file: "Done" is disabled.
    SigGenDialog::SetChooseHook([](const std::string&, int) { return std::string(); });
    d.ChooseDataFile();
    EXPECT_TRUE(g.GetDataFileName().empty());
    EXPECT_FALSE(g.HasSamples());
    EXPECT_FALSE(d.Control(SigGenDialog::kDone)->isEnabled());
    // OnDone refuses on its own as well, so the disabled button is not the only guard against a
    // data-file generator without a file.
    EXPECT_FALSE(d.OnDone());
}

TEST_F(GeneratorDialog, RunGoesThroughTheDriver)
{
    int runs = 0;
    // The driver ends the run by calling OnDone, and DoModal then returns 1, the value of
    // QDialog::Accepted, with no user needed.
    SigGenDialog::SetDriver([&](SigGenDialog& d) {
        ++runs;
        d.OnDone();
    });
    sigGen g;
    EXPECT_EQ(g.DoModal(nullptr), 1);
    EXPECT_EQ(runs, 1);
}

TEST(HoverButton, LooksFollowCheckAndMouse)
{
    CHoverButton b;
    ASSERT_TRUE(b.LoadBitmaps("SINE"));
    EXPECT_EQ(b.size(), b.PictureOf(2).size());
    EXPECT_EQ(b.GetLook(), 3);
    // The events are built by hand and delivered at once by sendEvent, so the result does not
    // depend on where the real cursor is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.GetLook(), 2); // "X" to "U"
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.GetLook(), 3);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.IsChecked());
    b.SetChecked(true);
    // The same event gave look 3 above; on a checked button it gives 1, so leaving must not drop
    // the checked look.
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.GetLook(), 1);
    // Disabling also clears the check, so the look falls back to 3 and not to 1.
    b.setEnabled(false);
    EXPECT_FALSE(b.IsChecked());
    EXPECT_EQ(b.GetLook(), 3);
    for (const char* name : {"SQUARE", "TRIANGLE", "SAWTOOTH", "PULSE", "DATAFILE", "CH1", "CH4"}) {
        CHoverButton other;
        EXPECT_TRUE(other.LoadBitmaps(name)) << name;
    }
    CHoverButton unknown;
    EXPECT_FALSE(unknown.LoadBitmaps("CH5"));
}

} // namespace

// At the program's default font every unit text fits its label, every label lies inside its box, and the
// output buttons fit theirs.
TEST_F(GeneratorDialog, UnitTextsFitTheirBoxes)
{
    sigGen g;
    SigGenDialog d(g);
    int labels = 0;
    for (QLabel* label : d.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        ++labels;
        const std::string text = label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << text;
        // geometry() is in the parent's coordinates, so it is compared with the parent's rect(),
        // which starts at 0,0.
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << text;
    }
    // Guards against a loop that found nothing to measure and so passed without checking.
    EXPECT_GE(labels, 9);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, so
    // this demands at least one spare pixel.
    for (QRadioButton* radio : d.findChildren<QRadioButton*>())
        EXPECT_LE(radio->x() + radio->sizeHint().width(), radio->parentWidget()->contentsRect().right())
            << radio->text().toStdString();
}
