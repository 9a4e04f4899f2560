// The CAM parameter dialog, driven offscreen: changes run the equations, limits are signalled, OK and
// Cancel, the rows it shows, the clocks, the names, the one-shot commit and the documentation roots.
#include "CamDialogTestSupport.h"

#include "cam/CamCommands.h"
#include "cam/io_cells.h"
#include "chip/UniqueNames.h"
#include "foundation/DialogLayout.h"
#include "foundation/core/NameNumber.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

namespace {

// Opens a CAM's parameter dialog with a driver callback in place of the modal loop, works its
// controls, and checks what becomes of the CAM, the sheet host and the recorded message boxes. A
// test loads a CAM from a fixture or from generated text; its callback fills the edits and commits
// with OnParameterChanged(), OnOK() or simulated keys and clicks. State that lasts no longer than
// the dialog is checked or copied out inside the callback, and the CAM is examined again once
// DoModal() has returned.
std::string labelText(CAM_Dialog& d, int id)
{
    return static_cast<QLabel*>(d.Control(id))->text().toStdString();
}

// QLineEdit::setText() emits neither textEdited nor editingFinished, so this stands for text typed
// but not yet confirmed. The caller has to commit it, as the tests do with OnParameterChanged().
void setEdit(CAM_Dialog& d, int row, const char* text)
{
    d.ValueEdit(row)->setText(text);
}

// Counts the dialog-equation runs through the traffic display.
struct RunCounter
{
    // Counting takes two things: the CAM's m_display_eq_traffic variable set to 1 and a display
    // function to receive the traffic. The destructor puts back the function but leaves the
    // variable at 1.
    explicit RunCounter(CAMg& cam)
    {
        cam.SetIntVariable("m_display_eq_traffic", 1);
        // The function holds this object's address, so the counter must stay where it was built,
        // and the earlier display must be back before the counter goes out of scope.
        previous = SetEquationTrafficDisplay([this](const std::string&) { ++runs; });
    }
    ~RunCounter() { SetEquationTrafficDisplay(previous); }
    int runs = 0;
    EquationTrafficDisplay previous;
};

// TEST_F takes the suite name from the class, so this empty subclass names the suite while the
// set-up stays in CamDialogFixture.
class CamDialogTest : public CamDialogFixture
{
};

} // namespace

// Raises gain from 2.5 to 4 and follows it into the realized label (4.000) and into C2, which
// comes out at ten times the gain, so 40. The change and the OK together count as one modification
// at the host, and the open request comes before the closed one.
TEST_F(CamDialogTest, ChangeRunsTheEquationsTwiceAndDependentValuesFollow)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // Starts at a value no count can reach, so a callback that never ran fails the comparison with
    // 2.
    int runsForChange = -1;
    std::string realized;
    const int result = runDialog(*cam, [&](CAM_Dialog& d) {
        EXPECT_TRUE(host.IsCamDialogOpen());
        EXPECT_EQ(labelText(d, CAM_Dialog::IDC_REALIZED_FIRST), "2.500");
        // Built inside the callback, when the dialog is already open, so runs made while opening
        // are not counted.
        RunCounter counter(*cam);
        setEdit(d, 0, "4");
        d.OnParameterChanged();
        // Read before the click on OK, so that runs made by the click stay out of the count.
        runsForChange = counter.runs;
        realized = labelText(d, CAM_Dialog::IDC_REALIZED_FIRST);
        QTest::mouseClick(static_cast<QAbstractButton*>(d.Control(IDOK)), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    // runDialogEquations answers 0, which the dialog takes as a failure and retries once.
    EXPECT_EQ(runsForChange, 2);
    EXPECT_EQ(realized, "4.000");
    EXPECT_EQ(doubleVariable(*cam, "C2"), 40.0);
    EXPECT_EQ(valueItem(*cam, "gain")->value, 4.0);
    EXPECT_FALSE(host.IsCamDialogOpen());
    EXPECT_EQ(host.modified, 1);
    EXPECT_EQ(host.requests, (std::vector<std::string>{"cam dialog open", "cam dialog closed"}));
}

TEST_F(CamDialogTest, OutOfRangeValueIsSignalledAndOkAsks)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // The fixture's box handler takes these from the front, one for each box: the first OnOK() is
    // answered No, the second Yes.
    answers = {IDNO, IDYES};
    bool stayedOpen = false;
    const int result = runDialog(*cam, [&](CAM_Dialog& d) {
        EXPECT_FALSE(d.IsControlShown(CAM_Dialog::IDC_ERROR));
        // Typed but not committed: the timer tick already colours it.
        setEdit(d, 1, "100");
        EXPECT_FALSE(d.IsEditMarkedOutOfRange(1));
        d.OnTimer();
        EXPECT_TRUE(d.IsEditMarkedOutOfRange(1));
        // The commit brings up the error line, which the timer tick alone is not asked to do; the
        // mark on the edit has to survive the commit.
        d.OnParameterChanged();
        EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_ERROR));
        EXPECT_EQ(d.ErrorLine()->text().toStdString(),
                  "Out of range CAM parameters have been restricted to the stated limits");
        EXPECT_TRUE(d.IsEditMarkedOutOfRange(1));
        d.OnOK(); // No
        // Must be read between the two OnOK() calls: after No the dialog is still up, after Yes it
        // closes with IDOK.
        stayedOpen = d.isVisible();
        d.OnOK(); // Yes
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, IDOK);
    // One question for each OnOK(). The commit of the value 100 reports through the error line and
    // raises no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Out of range values have been detected.  \"Realized\" values may be substantially "
                        "different from your requested values.  Do you wish to save them?");
    // The item keeps the requested 100 although it lies outside the limits; the question put to
    // the user is about the realized values differing from it.
    EXPECT_EQ(valueItem(*cam, "corner")->value, 100.0);
}

// The Return key alone has to both take over the typed text and end the dialog, as no commit or
// OnOK() is called here. Gain 6 gives C2 = 60, which shows that the equations ran with the new
// value.
TEST_F(CamDialogTest, ValueConfirmedWithEnterIsKeptByOk)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    const int result = runDialog(*cam, [&](CAM_Dialog& d) {
        QLineEdit* e = d.ValueEdit(0);
        // keyClicks() types at the cursor, so without the selection the 6 would be added to the
        // old text instead of replacing it.
        e->selectAll();
        QTest::keyClicks(e, "6");
        QTest::keyClick(e, Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(valueItem(*cam, "gain")->value, 6.0);
    EXPECT_EQ(doubleVariable(*cam, "C2"), 60.0);
}

TEST_F(CamDialogTest, TextThatIsNoNumberIsRefused)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    runDialog(*cam, [&](CAM_Dialog& d) {
        setEdit(d, 0, "4x");
        d.OnParameterChanged();
        // UpdateData(true) reads the controls into the dialog; false means that a field could not
        // be read.
        EXPECT_FALSE(d.UpdateData(true));
    });
    // The number of boxes is left open, because the commit and the UpdateData() call both meet the
    // bad text. What counts is the wording of the first.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "Please enter a number.");
    EXPECT_EQ(valueItem(*cam, "gain")->value, 2.5);
}

// "nan" and "inf" read as doubles but are no values: typed into a value row they are refused as any
// other text that is not a number, and the CAM keeps its value.
TEST_F(CamDialogTest, TypedTextThatIsNoFiniteNumberIsRefused)
{
    // 1e999 has the form of a number but is beyond the range of a double, so it overflows to
    // infinity. The other spellings cover upper case and a sign.
    for (const char* text : {"nan", "NAN", "inf", "-infinity", "1e999"}) {
        SCOPED_TRACE(text);
        // The list belongs to the fixture and outlives a pass of the loop; without clearing it, a
        // box from the text before would satisfy the check for this one.
        boxes.clear();
        CamPtr cam = loadFixture("filter.cam", "Lowpass");
        runDialog(*cam, [&](CAM_Dialog& d) {
            QLineEdit* e = d.ValueEdit(0);
            e->selectAll();
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Return);
            EXPECT_FALSE(d.UpdateData(true));
        });
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], "Please enter a number.");
        EXPECT_EQ(valueItem(*cam, "gain")->value, 2.5);
        // The saved definition is checked as well as the item in memory, so a refused text cannot
        // reach the file by another way.
        std::vector<std::string> record;
        cam->Save(record);
        for (const std::string& l : record) {
            if (l.find("VALUE:") != std::string::npos && l.find("\"gain\"") != std::string::npos) {
                // The blanks on both sides make it a whole field: 12.500000 would not match.
                EXPECT_NE(l.find(" 2.500000 "), std::string::npos) << l;
            }
        }
    }
}

TEST_F(CamDialogTest, CancelRestoresTheSnapshot)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // Equations and netlist availability are run before the copy is taken, so the variables they
    // set belong to the state that Cancel has to bring back.
    cam->runDialogEquations();
    cam->SetNetlistAvailability();
    // Held by value, so the dialog's changes to the CAM do not reach it.
    const GenericVariableCollection before = cam->GetGenericVariables();
    const std::string netlist = cam->myCurrentNetlistName;
    const int result = runDialog(*cam, [&](CAM_Dialog& d) {
        setEdit(d, 0, "7");
        d.OnParameterChanged();
        // Picks the other one of the first two options: with m_radio[0] at 0 it clicks button 1,
        // with 1 it clicks button 0. Clicking the checked button would change nothing.
        d.RadioButton(0, 1 - d.m_radio[0])->click();
        static_cast<QLineEdit*>(d.Control(CAM_Dialog::IDC_INSTANCE_NAME))->setText("Other");
        d.OnParameterChanged();
        // Makes sure the radio really switched the netlist; otherwise finding the old name after
        // Cancel would prove nothing.
        EXPECT_NE(cam->myCurrentNetlistName, netlist);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Index 0 ends the walk, and GetNextIndex() moves i forward in place. Comparing variable by
    // variable names the one that differs, which the whole comparison further down cannot do.
    for (int i = before.GetFirstIndex(); i != 0; before.GetNextIndex(i))
        if (GenericVariable* v = before.GetAt(i)) {
            GenericVariable* now = cam->GetGenericVariables().Find(v->myName);
            EXPECT_TRUE(now && now->myType == v->myType && now->myInt == v->myInt &&
                        now->myDouble == v->myDouble && now->myString == v->myString)
                << v->myName;
        }
    // The restore adds only its mark that the next run takes the variables back into the items.
    GenericVariableCollection after = cam->GetGenericVariables();
    EXPECT_EQ(intVariable(*cam, "circuit_restore"), 1);
    after.Remove("circuit_restore");
    // Compared in both directions, so a variable present on one side alone shows up whichever
    // operand the comparison walks through.
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(cam->GetInstanceName(), "Filter1");
    EXPECT_EQ(cam->myCurrentNetlistName, netlist);
    EXPECT_EQ(valueItem(*cam, "gain")->value, 2.5);
    EXPECT_EQ(host.modified, 0);
}

namespace {

// A definition with the given radios (each "name" "desc" options...) and values, equations that
// return nothing, and one netlist on clock A.
std::string generatedCam(const std::vector<std::string>& radios, int values,
                         const std::string& moduleType = "STANDARD")
{
    // Both the module name and the ID are "Rows", and the text has no IPCHECKSUM: line. The rest
    // is the least the tests here need: one netlist with a single opamp between its input and
    // output.
    std::string t =
        "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: " + moduleType +
        "\nMODULE_NAME: Rows\nMODULE_ID: Rows\nMODULE_VERSION: 1.0.0\nCHIPVERSION: KP410R06\n"
        "CIRCUIT:\nNETLIST: \"main\"\nCLOCKA:\nINPUT: in 1 0 left 0 10\nOUTPUT: out 0 1 right 50 10\n"
        "SUBNET:\nSUBNETINPUT: in\nopamp clockA n1\nSUBNETOUTPUT: out\nENDSUBNET:\nENDNETLIST:\n"
        "ENDCIRCUIT:\nDIALOGITEMS:\nDIALOGITEMLIST: \"L\"\n";
    for (const std::string& r : radios)
        t += "RADIO: " + r + "\n";
    // Defaults count up from 1 with limits 0 to 100: for values = 5 the last line is "v4" with
    // default 5.
    for (int v = 0; v < values; ++v)
        t += "VALUE: \"v" + std::to_string(v) + "\" \"Value " + std::to_string(v) + "\" " +
             std::to_string(v + 1) + " \"0 to 100\"\n";
    t += "ENDDIALOGITEMLIST:\nENDDIALOGITEMS:\nDIALOGEQUATIONS:\nreturn \"\";\nENDDIALOGEQUATIONS:\n"
         "SIMSTEP: FROMCLOCK:\nENDMODULE:\n";
    return t;
}

} // namespace

// Gives the dialog more than it has room for: seven radios for six rows, five options for four
// buttons and five values for four rows. What has no control must come through a commit unchanged.
TEST_F(CamDialogTest, SixRadioRowsFourValueRowsAndFourButtonsPerRow)
{
    std::vector<std::string> radios = {"\"r0\" \"Five\" \"a\" \"b\" \"c\" \"d\" \"e\"",
                                       "\"r1\" \"Greyed\" \"a\" GRAY: \"b\" \"c\""};
    for (int r = 2; r < 7; ++r)
        radios.push_back("\"r" + std::to_string(r) + "\" \"R\" \"x\" \"y\"");
    CamPtr cam = loadText(generatedCam(radios, 5), "L");
    // A reference into the CAM, so the checks after the dialog see what the commit wrote.
    auto& list = cam->GetCurrentDialogItemList();
    ASSERT_EQ(list.GetRadios().size(), 7u);
    ASSERT_EQ(list.GetValues().size(), 5u);
    // Index 4 has no button, so row 0 shows with nothing checked. The commit must not take that
    // for "no selection" and has to leave the 4 in place.
    list.GetRadios()[0]->selected = 4; // the fifth option
    list.GetRadios()[1]->selected = 1; // greyed
    // The seventh radio has no row. Its selection is moved to 1 so that a write of some other
    // value would be noticed.
    list.GetRadios()[6]->selected = 1;
    // Likewise the fifth value: 55 differs both from its default of 5 and from the 9 typed into
    // the visible rows.
    list.GetValues()[4]->value = 55.0;
    runDialog(*cam, [&](CAM_Dialog& d) {
        for (int r = 0; r < 6; ++r)
            EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_RADIO_LABEL_FIRST + r)) << r;
        for (int v = 0; v < 4; ++v)
            EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_VALUE_FIRST + v)) << v;
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_RADIO_FIRST + c)) << c;
            EXPECT_FALSE(d.RadioButton(0, c)->isChecked()) << c;
        }
        EXPECT_EQ(d.RadioButton(0, 3)->text().toStdString(), "d");
        EXPECT_FALSE(d.RadioButton(1, 1)->isEnabled());
        EXPECT_FALSE(d.RadioButton(1, 1)->isChecked());
        // Button ids run four to a row, so this is row 1, column 3. That radio has three options
        // and its fourth button stays hidden.
        EXPECT_FALSE(d.IsControlShown(CAM_Dialog::IDC_RADIO_FIRST + 4 + 3));
        // The selected option is greyed, so the dialog holds -1 for the row, and the commit
        // carries that into the item, unlike the hidden fifth option of row 0.
        EXPECT_EQ(d.m_radio[1], -1);
        // every value edit changed: the commit writes four values and six radios
        for (int v = 0; v < 4; ++v)
            setEdit(d, v, "9");
        d.OnParameterChanged();
        d.OnOK();
    });
    EXPECT_EQ(list.GetRadios()[0]->selected, 4) << "an option past the fourth is kept";
    EXPECT_EQ(list.GetRadios()[1]->selected, -1);
    EXPECT_EQ(list.GetRadios()[6]->selected, 1);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(list.GetValues()[size_t(v)]->value, 9.0) << v;
    EXPECT_EQ(list.GetValues()[4]->value, 55.0);
}

TEST_F(CamDialogTest, HeaderAndTheInputOutputCellNameEdit)
{
    CamPtr standard = loadText(generatedCam({"\"r0\" \"R\" \"x\" \"y\""}, 1), "L");
    // The folder that holds the definition file, here "Amps", is what the header shows as the
    // library.
    standard->SetDefinitionPath("C:\\Libraries\\Amps\\rows.cam");
    runDialog(*standard, [&](CAM_Dialog& d) {
        EXPECT_TRUE(d.Control(CAM_Dialog::IDC_INSTANCE_NAME)->isEnabled()) << "only cells lose the name edit";
        EXPECT_EQ(labelText(d, CAM_Dialog::IDC_HEADER), "Amps (Rows 1.0.0):  " + standard->GetModuleName());
        EXPECT_EQ(labelText(d, CAM_Dialog::IDC_APPROVAL), "This is NOT an Quorlex Approved CAM");
    });

    // An io_cells object is needed for the cell's behaviour, and loadFixture() creates a plain
    // CAMg, so list and netlist are set by hand here. Its header has no library part and goes
    // straight from module name to version.
    CamPtr cell(new io_cells("cell"));
    ASSERT_EQ(cell->readloadDatafromFile(equationFixturePath("iocell_eq.cam")), 0)
        << cell->GetAndClearLoadErrors();
    cell->SelectDialogItemList("default");
    cell->myCurrentNetlistName = "cell";
    runDialog(*cell, [&](CAM_Dialog& d) {
        EXPECT_FALSE(d.Control(CAM_Dialog::IDC_INSTANCE_NAME)->isEnabled());
        EXPECT_EQ(labelText(d, CAM_Dialog::IDC_HEADER), cell->GetModuleName() + " 1.0.0");
    });
}

TEST_F(CamDialogTest, OneShotFlagCommitsWithOneEquationRun)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    cam->myCommitDialogAtOnce = 1;
    // Built before DoModal(), unlike in the change test, so the run made while the dialog opens is
    // counted.
    RunCounter counter(*cam);
    // No driver: the dialog must end on its own.
    EXPECT_EQ(cam->DoModal(), IDOK);
    // One run and not two: the retry seen after a parameter change must not happen on this path.
    EXPECT_EQ(counter.runs, 1);
    // The flag is used up by the run, so the next DoModal() opens the dialog normally.
    EXPECT_EQ(cam->myCommitDialogAtOnce, 0);
    EXPECT_EQ(doubleVariable(*cam, "C2"), 25.0);
}

TEST_F(CamDialogTest, NotesRunTimeErrorsAndLookupButton)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // Same file, other item list: the lookup button depends on the list and not on the definition
    // as a whole.
    CamPtr other = loadFixture("filter.cam", "Highpass");
    runDialog(*cam, [&](CAM_Dialog& d) {
        EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_LOOKUP_TABLE));
        EXPECT_FALSE(d.IsControlShown(CAM_Dialog::IDC_RUNTIME_ERRORS));
        // the equations name the note "General", which the fixture does not hold
        EXPECT_FALSE(d.IsControlShown(CAM_Dialog::IDC_NOTES));
        // Set by hand so that no equation has to fail; Refill() then brings the row and the error
        // text up from the variable.
        cam->SetIntVariable("RunTimeErrors_detected", 1);
        d.Refill();
        EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_RUNTIME_ERRORS));
        EXPECT_EQ(d.ErrorLine()->text().toStdString(),
                  "RUN TIME ERRORS DETECTED. To see them switch DEBUG mode on.");
    });
    runDialog(*other, [&](CAM_Dialog& d) { EXPECT_FALSE(d.IsControlShown(CAM_Dialog::IDC_LOOKUP_TABLE)); });
}

TEST_F(CamDialogTest, NoteLinesEndInCrLf)
{
    // Loaded step by step because loadFixture() reads from the equation fixtures, while this
    // definition comes from the CAM fixtures.
    CamPtr cam(new CAMg("std"));
    ASSERT_EQ(cam->readloadDatafromFile(camFixturePath("standard.cam")), 0);
    cam->SelectDialogItemList("Main");
    cam->myCurrentNetlistName = "main";
    cam->SetUserVisibleInstanceName("G1");
    runDialog(*cam, [&](CAM_Dialog& d) {
        // Chosen once the dialog is open, so Refill() is needed to bring the note into the
        // control.
        cam->myCurrentNotesName = "Usage";
        d.Refill();
        EXPECT_TRUE(d.IsControlShown(CAM_Dialog::IDC_NOTES));
        EXPECT_EQ(d.GetNotesText(), "Connect the input to a voltage source.\r\n");
    });
}

TEST_F(CamDialogTest, DuplicateNameIsReplacedAndReported)
{
    // A plain pointer, since the manager takes the CAM: TearDown() removes it with
    // DeleteAllCAMs(), and a CamPtr here would delete it a second time.
    auto* first = new CAMg("first");
    first->SetUserVisibleInstanceName("Filter1");
    Singleton<CAMManager>::Instance()->AddCAM(first);
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // loadFixture() has already named this CAM "Filter1". It starts under another name so that the
    // clash comes from the edit.
    cam->SetUserVisibleInstanceName("Mine");
    std::string shown;
    runDialog(*cam, [&](CAM_Dialog& d) {
        static_cast<QLineEdit*>(d.Control(CAM_Dialog::IDC_INSTANCE_NAME))->setText("Filter1");
        d.OnParameterChanged();
        // Read after the commit and before OK: the user must see the replacement name while the
        // dialog is still open.
        shown = static_cast<QLineEdit*>(d.Control(CAM_Dialog::IDC_INSTANCE_NAME))->text().toStdString();
        d.OnOK();
    });
    // Worked out with the program's own function, so the test does not fix the form of the new
    // name; the next check makes sure that it differs from the one typed.
    const std::string expected = MakeUniqueName("Filter1", cam->GetId(), IsCAMNameUnique);
    EXPECT_NE(expected, "Filter1");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(cam->GetInstanceName(), expected);
}

TEST_F(CamDialogTest, DocumentationRootsAndPathsThatClimbOut)
{
    // Ends in a slash because the paths below are made by joining strings.
    const std::string root = tmp.path().toStdString() + "/prog/";
    std::filesystem::create_directories(root + "Libraries/Filters");
    std::filesystem::create_directories(root + "Filters");
    vemo::ScopedProgramFolder program(root);
    vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "Libraries/");
    std::vector<std::string> opened;
    // Records the path instead of starting a viewer, and answers true for a document that was
    // opened.
    CAM_Dialog::DocumentOpener previous = CAM_Dialog::SetDocumentOpener([&](const std::string& p) {
        opened.push_back(p);
        return true;
    });

    // Only in the library folder: the first root fails, the second opens.
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    cam->SetDefinitionPath("C:\\Quorlex\\Libraries\\Filters\\filter.cam");
    writeFileText(root + "Libraries/Filters/TestFilter.html", "doc");
    EXPECT_TRUE(vemo::showCamDocumentation(*cam));
    ASSERT_EQ(opened.size(), 1u);
    // The opener receives the resolved path, so the expected one is resolved too; a temporary
    // folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(opened[0], std::filesystem::canonical(root + "Libraries/Filters/TestFilter.html").string());
    // In the program folder it is found first.
    writeFileText(root + "Filters/TestFilter.html", "doc");
    EXPECT_TRUE(vemo::showCamDocumentation(*cam));
    EXPECT_EQ(opened.back(), std::filesystem::canonical(root + "Filters/TestFilter.html").string());
    EXPECT_TRUE(boxes.empty());

    // A library named ".." would reach the file above each root: refused, and reported as missing.
    CamPtr climbing = loadFixture("filter.cam", "Lowpass");
    climbing->SetDefinitionPath("C:\\x\\..\\filter.cam");
    // Both places that ".." leads to get a real file: above the program folder and above the
    // library folder. The refusal therefore cannot come from a file that is simply absent.
    writeFileText(tmp.path().toStdString() + "/TestFilter.html", "outside");
    writeFileText(root + "TestFilter.html", "outside the library folder");
    opened.clear();
    EXPECT_FALSE(vemo::showCamDocumentation(*climbing));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Documentation for this CAM is not available:  \n" + root + "Libraries/../TestFilter.html");

    // The opener refers to the local vector, so it must be replaced before that goes out of scope.
    CAM_Dialog::SetDocumentOpener(previous);
    vemo::setFolderOverride(vemo::FolderKind::Libraries, "");
}

namespace {

// Every shown control whose text is on one line holds the whole of it, and no two shown controls of
// the dialog's own rows overlap more than the template lets them.
void expectTextsFit(QWidget& dialog)
{
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Only direct children are checked, because geometry() is relative to the parent and is
        // compared with the dialog's own rectangle below. isHidden() passes over controls that
        // were hidden on purpose.
        if (w->isHidden() || w->parentWidget() != &dialog)
            continue;
        const int needed = vemo::TextWidthNeeded(w);
        EXPECT_LE(needed, w->width())
            << w->metaObject()->className() << " \""
            << (qobject_cast<QLabel*>(w)            ? qobject_cast<QLabel*>(w)->text().toStdString()
                : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text().toStdString()
                                                    : std::string())
            << "\"";
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(w->geometry()))
            << w->metaObject()->className();
    }
}

} // namespace

// At the default font and at a larger one the dialog lays out to hold its texts: labels, the clock
// captions, the buttons and the radio options.
TEST_F(CamDialogTest, DialogLaysOutToHoldItsTexts)
{
    CamPtr cam = loadText(
        generatedCam({"\"r0\" \"Filter response\" \"Low pass\" \"High pass\" \"Band pass\""}, 4), "L");
    // 0 stands for the application's default font, as setPointSize() needs a positive size.
    for (int points : {0, 14}) {
        SCOPED_TRACE(points);
        QFont font = QApplication::font();
        if (points > 0)
            font.setPointSize(points);
        QSize size;
        runDialog(*cam, [&](CAM_Dialog& d) {
            d.setFont(font);
            // Comes after setFont() and before the measuring, so the controls are filled and laid
            // out with the new font.
            d.UpdateData(false);
            expectTextsFit(d);
            size = d.size();
            d.OnCancel();
        });
        // A default QSize has width -1, so this also fails if the callback never ran.
        EXPECT_GT(size.width(), 0);
    }
}

// A clock frequency longer than its field shows its leading digits, the whole of it as the tip.
TEST_F(CamDialogTest, ALongClockFrequencyShowsItsLeadingDigits)
{
    CamPtr cam = loadText(generatedCam({}, 1), "L");
    runDialog(*cam, [&](CAM_Dialog& d) {
        // A quotient with many decimals, 95.5412 and so on, gives a text too long for the field.
        d.m_clockFrequency[0] = 16000.0 / 167.467;
        d.UpdateData(false);
        auto* field = static_cast<QLineEdit*>(d.Control(CAM_Dialog::kClockFrequencyIds[0]));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->text().startsWith("95.54")) << field->text().toStdString();
        // Makes sure the case is real: in a field wide enough for the text, the cursor position
        // would not matter.
        EXPECT_GT(QFontMetrics(field->font()).horizontalAdvance(field->text()), field->width())
            << "the text is longer than the field";
        // setText() leaves the cursor at the end, which scrolls a long text to its last digits;
        // position 0 brings the leading ones into view.
        EXPECT_EQ(field->cursorPosition(), 0) << "the field shows the start of the text";
        EXPECT_EQ(field->toolTip(), field->text());
        d.OnCancel();
    });
}
