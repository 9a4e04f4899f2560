/*
 * Runs the dialog equations of a CAM from start to end and checks what they leave behind. The
 * tests load a CAM from a definition file, set variables or item values, call runDialogEquations
 * and then read back the variables, the realized texts, the current netlist and symbol names, and
 * the log or traffic files. Message boxes are collected in boxes, and answer sets the reply to a
 * question; both are shared with the fixture. A failed run is seen in RunTimeErrors_detected and
 * not in the return value.
 */
#include "EquationTestSupport.h"

#include "cam/DialogEquations.h"
#include "equations/Interpret.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class DialogEquations : public EquationFixture
{
};

} // namespace

TEST_F(DialogEquations, FixtureCamRunsThroughTheComponent)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    EXPECT_EQ(cam->runDialogEquations(), 0);
    // The message is evaluated only when the check fails, and then boxes has a first entry.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(intVar(*cam, "RunTimeErrors_detected"), 0);
    EXPECT_EQ(doubleVar(*cam, "C1"), 10.0);
    EXPECT_EQ(doubleVar(*cam, "C2"), 25.0);
    EXPECT_EQ(valueItem(*cam, "gain")->realizedText, "2.500");
    EXPECT_EQ(valueItem(*cam, "corner")->realizedText, "1.5");
    EXPECT_EQ(valueItem(*cam, "corner")->limitsText, "0.5 To 40.0");
    EXPECT_EQ(doubleVar(*cam, "corner_upper_limit"), 40.0);
    EXPECT_EQ(cam->myCurrentNetlistName, "fast");
    EXPECT_EQ(cam->myCurrentSymbolNames, " body fastbody");
    EXPECT_EQ(cam->myCurrentNotesName, "General");
    EXPECT_EQ(cam->myCurrentMcuGroup, "Filters");
    EXPECT_EQ(intVar(*cam, "Ticks"), 1) << "first run";
    // The program that runs is the generated prologue, which declares the parameters, followed
    // directly by the CAM's own equations.
    EXPECT_EQ(cam->myDialogEquationProgram, cam->myLastDialogPrologue + cam->GetDialogEquations());

    // the second choice selects the other netlist; firstTime is now 0
    cam->SetIntVariable("mode", 1);
    // The flag makes the run take the dialog items' values from the CAM's variables, so that mode
    // 1 reaches the equations. The run sets it back to 0, so it has to be set again for each such
    // run.
    cam->SetIntVariable("circuit_restore", 1);
    EXPECT_EQ(cam->runDialogEquations(), 0);
    EXPECT_EQ(intVar(*cam, "circuit_restore"), 0);
    EXPECT_EQ(cam->myCurrentNetlistName, "slow");
    EXPECT_EQ(cam->myCurrentSymbolNames, " body slowbody");
    EXPECT_EQ(intVar(*cam, "Ticks"), 2);
}

TEST_F(DialogEquations, CircuitRestoreCopiesVariablesIntoItems)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    cam->SetDoubleVariable("gain", 4.0);
    cam->SetIntVariable("circuit_restore", 1);
    cam->runDialogEquations();
    // 40.0 is ten times the new gain of 4.0, just as the fixture's own gain of 2.5 gives 25.0, so
    // the variable did reach the equations.
    EXPECT_EQ(doubleVar(*cam, "C2"), 40.0);
}

TEST_F(DialogEquations, ErrorIsLoggedAndReported)
{
    // the standard fixture with equations that return nothing
    std::string definition = readWholeFile(std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam");
    const std::string ret = "return \"CIRCUIT: main\";\n";
    // Checked first because erase with npos as its position throws.
    ASSERT_NE(definition.find(ret), std::string::npos);
    definition.erase(definition.find(ret), ret.size());
    const std::string path = tempPath("noreturn.cam");
    std::ofstream(path, std::ios::binary) << definition;
    CamPtr cam(new CAMg("t"));
    ASSERT_EQ(cam->readloadDatafromFile(path), 0);
    cam->SelectDialogItemList("Main");
    cam->myCurrentNetlistName = "main";
    // The call returns 0 even though the equations fail; the flag, the log and the box carry the
    // error.
    EXPECT_EQ(cam->runDialogEquations(), 0);
    EXPECT_EQ(intVar(*cam, "RunTimeErrors_detected"), 1);
    const std::string log = logFolder() + kEquationErrorFileName;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Equation Error.  See file " + log + " for information");
    const std::string text = readWholeFile(log);
    // rfind with position 0 tests whether the text starts with the header.
    EXPECT_EQ(text.rfind("\n****************Equation Run Results**********\n", 0), 0u) << text;
    EXPECT_NE(text.find("Encountered while attempting to interpret"), std::string::npos);
    // A failed run keeps the netlist that was current before it.
    EXPECT_EQ(cam->myCurrentNetlistName, "main");

    // a later good run clears the flag
    CamPtr good = loadEquationCam("filter.cam", "Lowpass");
    // Set by hand on a fresh CAM, so that the 0 below can only come from the run.
    good->SetIntVariable("RunTimeErrors_detected", 1);
    good->runDialogEquations();
    EXPECT_EQ(intVar(*good, "RunTimeErrors_detected"), 0);
}

TEST_F(DialogEquations, StandardFixtureEquationsRun)
{
    CamPtr cam(new CAMg("t"));
    ASSERT_EQ(cam->readloadDatafromFile(std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam"), 0);
    cam->SelectDialogItemList("Main");
    // Starting from another netlist shows that main is selected by the returned data and was not
    // simply left in place.
    cam->myCurrentNetlistName = "lowpower";
    EXPECT_EQ(cam->runDialogEquations(), 0);
    EXPECT_EQ(intVar(*cam, "RunTimeErrors_detected"), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(cam->myCurrentNetlistName, "main");
}

TEST_F(DialogEquations, MissingComponentIsAnError)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    // The program folder is moved to a path without the interpreter component, so creating it
    // fails. The log folder is set on its own because the error text is read from there.
    vemo::setFolderOverride(vemo::FolderKind::Program, tempPath("nocomponent"));
    vemo::setFolderOverride(vemo::FolderKind::Log, logFolder());
    cam->runDialogEquations();
    EXPECT_EQ(intVar(*cam, "RunTimeErrors_detected"), 1);
    EXPECT_NE(readWholeFile(logFolder() + kEquationErrorFileName).find("C Interpreter creation error\n"),
              std::string::npos);
}

TEST_F(DialogEquations, ValueWithinLimitsRunsOnce)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    const std::string traffic = tempPath("traffic.txt");
    // Traffic is written to a file when the path has been set for this CAM and traffic_save_status
    // is 1.
    SetEquationTrafficFile(*cam, traffic);
    cam->SetIntVariable("traffic_save_status", 1);
    cam->runDialogEquations();
    const std::string text = readWholeFile(traffic);
    // One input block and one result block mean that the program ran once, with no second pass for
    // changed limits.
    EXPECT_EQ(countOccurrences(text, "\n****************Equation Run Input Parameter**********\n"), 1);
    EXPECT_EQ(countOccurrences(text, "\n****************Equation Run Results**********\n"), 1);
    const size_t input = text.find("Input Parameter");
    const size_t prologue = text.find("int NumberOfParameters");
    const size_t results = text.find("Equation Run Results");
    const size_t returned = text.find("CAPACITOR: C1 10.00");
    EXPECT_TRUE(input < prologue && prologue < results && results < returned) << text;

    // every run appends
    cam->runDialogEquations();
    EXPECT_EQ(countOccurrences(readWholeFile(traffic), "Equation Run Input Parameter"), 2);
}

// Above its stored upper limit the value is first declared with the limit; once the equations widen
// the limit, they run again with the value itself.
TEST_F(DialogEquations, WidenedLimitRunsAgainWithTheValue)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    // 30.0 lies between the stored upper limit of 20 and the 40.0 that the equations set. The
    // first pass therefore declares corner as 20.00000, and the second, under the wider limit, as
    // 30.00000.
    valueItem(*cam, "corner")->value = 30.0;
    const std::string traffic = tempPath("traffic.txt");
    SetEquationTrafficFile(*cam, traffic);
    cam->SetIntVariable("traffic_save_status", 1);
    cam->runDialogEquations();
    const std::string text = readWholeFile(traffic);
    ASSERT_EQ(countOccurrences(text, "Equation Run Input Parameter"), 2) << text;
    // The last header marks the start of the second pass. find gives the first match, so a
    // 30.00000 located after this point was not declared in the first pass.
    const size_t second = text.rfind("Equation Run Input Parameter");
    EXPECT_LT(text.find("double corner = 20.00000;"), second);
    EXPECT_GT(text.find("double corner = 30.00000;"), second);
    EXPECT_EQ(valueItem(*cam, "corner")->realizedText, "30.0");
}

// A traffic path that came with a loaded design is never written; the log folder gets the traffic.
TEST_F(DialogEquations, TrafficPathFromADesignIsIgnored)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    const std::string chosen = tempPath("elsewhere.txt");
    // Only the variable is set, as a loaded design would bring it; SetEquationTrafficFile is not
    // called, so the path does not count as chosen.
    cam->SetStringVariable("traffic_dump_file_name", chosen);
    cam->SetIntVariable("traffic_save_status", 1);
    cam->runDialogEquations();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(chosen)));
    const std::string fallback = logFolder() + kEquationTrafficFileName;
    EXPECT_EQ(GetEquationTrafficFile(*cam), fallback);
    EXPECT_EQ(countOccurrences(readWholeFile(fallback), "Equation Run Input Parameter"), 1);

    // The same path is accepted once it is set through this call, and the next run writes there
    // instead of the log folder.
    SetEquationTrafficFile(*cam, chosen);
    EXPECT_EQ(GetEquationTrafficFile(*cam), chosen);
    cam->runDialogEquations();
    EXPECT_EQ(countOccurrences(readWholeFile(chosen), "Equation Run Input Parameter"), 1);
}

TEST_F(DialogEquations, TrafficDisplayShowsProgramAndResult)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    std::vector<std::string> shown;
    // The callback refers to the local shown, so the previous display is put back before the test
    // ends.
    EquationTrafficDisplay previous =
        SetEquationTrafficDisplay([&](const std::string& text) { shown.push_back(text); });
    cam->runDialogEquations();
    EXPECT_TRUE(shown.empty());
    cam->SetIntVariable("m_display_eq_traffic", 1);
    cam->runDialogEquations();
    SetEquationTrafficDisplay(previous);
    // The program and its result arrive together in a single call, after the run.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\n\n--------------------------\nEquations:\n\nint NumberOfParameters", 0), 0u);
    EXPECT_NE(shown[0].find("\n\n--------------------------\nreturn Data:\n\nCAPACITOR: C1"),
              std::string::npos);
}

TEST_F(DialogEquations, NoChipKeepsGainBandwidth)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    cam->SetDoubleVariable("GBW_MHz", 3.25);
    cam->runDialogEquations();
    // The stored bandwidth is neither reset nor replaced, and the prologue passes it on with six
    // decimals.
    EXPECT_EQ(doubleVar(*cam, "GBW_MHz"), 3.25);
    EXPECT_NE(cam->myLastDialogPrologue.find("double GBW_MHz = 3.250000;\n"), std::string::npos);
}

TEST_F(DialogEquations, InputOutputCellRuns)
{
    CamPtr cell = loadEquationCam("iocell_eq.cam", "default", true);
    cell->runDialogEquations();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(cell->myCurrentNotesName, "drive1");
    EXPECT_EQ(doubleVar(*cell, "Cout"), 5.0) << "NumberOfParameters";
}

// "No" to the missing-list question leaves the CAM as it was before the call, and the program runs on.
TEST_F(DialogEquations, AbandonedResultsLeaveTheCamAsItWas)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    cam->myDialogEquationProgram = "before";
    // equations that name a list the CAM lacks
    const std::string definition = readWholeFile(equationFixture("filter.cam"));
    std::string changed = definition;
    const std::string ret = "return r;";
    changed.replace(changed.find(ret), ret.size(), "return r + \" DIALOGITEMS: Bandpass\";");
    const std::string path = tempPath("bandpass.cam");
    {
        // The block closes the stream, so the whole file is on disk before the CAM reads it.
        std::ofstream out(path, std::ios::binary);
        out << changed;
    }
    CamPtr other(new CAMg("t"));
    ASSERT_EQ(other->readloadDatafromFile(path), 0);
    other->SelectDialogItemList("Lowpass");
    other->myCurrentDialogName = "Lowpass";
    other->myCurrentNetlistName = "fast";
    // A copy taken before the run, to compare with the variables after it.
    GenericVariableCollection before = other->GetGenericVariables();

    answer = IDNO;
    EXPECT_EQ(other->runDialogEquations(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Can't Find DIALOGITEMLIST: Bandpass"), std::string::npos);
    // The count alone would miss one variable swapped for another, and containment alone would
    // miss a lost one.
    EXPECT_EQ(other->GetGenericVariables().GetCount(), before.GetCount());
    EXPECT_TRUE(other->GetGenericVariables().IsContainedIn(before));
    // -999 stands for a variable the CAM does not have: neither the result C1 nor firstTime may
    // remain from the abandoned run.
    EXPECT_EQ(doubleVar(*other, "C1"), -999.0);
    EXPECT_EQ(intVar(*other, "firstTime"), -999);
    EXPECT_EQ(other->GetCurrentDialogItemList().GetName(), "Lowpass");
    EXPECT_EQ(other->myCurrentSymbolNames, "");

    // Yes goes on with the results
    boxes.clear();
    answer = IDYES;
    // The question comes up once more, since the CAM still lacks the list, but this time the
    // results are kept and C1 is set.
    other->runDialogEquations();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(doubleVar(*other, "C1"), 10.0);
}
