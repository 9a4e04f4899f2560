/*
 * Applies texts of keyword entries to a CAM and checks what they leave behind in its dialog lists,
 * items, variables and current names, and which message boxes appear. The fixture loads filter.cam
 * with the Highpass list current; a test hands its text to apply() and reads the state back
 * through the lookup helpers. A result of 1 means the text was worked through, 0 that it was given
 * up. Questions are answered from the fixture's answer field, which a test sets before apply().
 */
#include "EquationTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The marker is what the caller sees when the lookup writes nothing, so a missing variable can be
// told from an empty one.
std::string stringVar(CAMg& cam, const std::string& name)
{
    std::string v = "<none>";
    cam.GetStringVariable(name, v);
    return v;
}

class DialogResults : public EquationFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it sets the folders and installs the message box recorder,
        // which must be in place when the CAM is loaded.
        EquationFixture::SetUp();
        cam = loadEquationCam("filter.cam", "Highpass");
    }
    // By value, so tests can pass literals while the CAM method works on a named string of its
    // own.
    int apply(std::string text) { return cam->ApplyDialogEquationResults(text); }
    CamPtr cam;
};

} // namespace

// One row per keyword, in the order the result application handles them, plus the rows where that
// order shows.
TEST_F(DialogResults, Table)
{
    struct Row
    {
        const char* what;
        std::string text;
        std::function<void(CAMg&)> check;
        int boxCount = 0;
    };
    const Row rows[] = {
        {"DIALOGITEMS: switches the list, REQUESTEDVALUE: and VALUE: act on the new one",
         "DIALOGITEMS: Lowpass REQUESTEDVALUE: gain 2.5 VALUE: gain 2.49",
         [](CAMg& c) {
             EXPECT_EQ(c.GetCurrentDialogItemList().GetName(), "Lowpass");
             EXPECT_EQ(c.myCurrentDialogName, "Lowpass");
             EXPECT_EQ(doubleVar(c, "gain"), 2.5);
             // A failed ASSERT returns from this lambda alone: the pointer is not used below, and
             // the loop still goes on to the next row.
             ASSERT_NE(valueItem(c, "gain"), nullptr);
             EXPECT_EQ(valueItem(c, "gain")->value, 2.5);
             EXPECT_EQ(valueItem(c, "gain")->realizedText, "2.49");
             EXPECT_EQ(stringVar(c, "gain_realizedString"), "2.49");
         }},
        {"every DIALOGITEMS: is removed, the first names the list",
         "DIALOGITEMS: Lowpass DIALOGITEMS: Highpass",
         [](CAMg& c) { EXPECT_EQ(c.GetCurrentDialogItemList().GetName(), "Lowpass"); }},
        {"items refreshed from the variables after the switch", "DIALOGITEMS: Lowpass",
         [](CAMg& c) { EXPECT_EQ(valueItem(c, "corner")->value, 7.25); }},
        {"REQUESTEDVALUE: all entries; a keyword word stops them and is read later",
         "REQUESTEDVALUE: cut 4.5xyz REQUESTEDVALUE: hgain 1 REQUESTEDVALUE: order CIRCUIT: slow "
         "REQUESTEDVALUE: cut 1",
         [](CAMg& c) {
             EXPECT_EQ(doubleVar(c, "cut"), 4.5);
             EXPECT_EQ(valueItem(c, "cut")->value, 4.5);
             EXPECT_EQ(doubleVar(c, "hgain"), 1.0);
             // The word after order is a keyword, so it is not taken as the number, and CIRCUIT:
             // still selects slow.
             EXPECT_EQ(c.myCurrentNetlistName, "slow");
             // the last entry is left to the VALUE: step
             EXPECT_EQ(valueItem(c, "cut")->realizedText, "1");
         }},
        {"REQUESTEDVALUE: for a name the list lacks still sets the variable", "REQUESTEDVALUE: elsewhere 3",
         [](CAMg& c) { EXPECT_EQ(doubleVar(c, "elsewhere"), 3.0); }},
        {"only the first COUNTER:", "COUNTER: Ticks 3 COUNTER: Ticks 9",
         [](CAMg& c) { EXPECT_EQ(intVar(c, "Ticks"), 3); }},
        {"LUT_VALUE: and LUT_LOAD: take the table text after one word",
         "LUT_VALUE: x ;002;2;05;, 1.00 2.00 trailing LUT_LOAD: y ;001;2;04;, 1.5tail",
         [](CAMg& c) {
             // The header ;002;2;05;, has 11 characters and announces 2 elements of 5, so 10 more
             // are taken and the word trailing is left out.
             EXPECT_EQ(stringVar(c, "shape_Realized"), ";002;2;05;, 1.00 2.00");
             EXPECT_EQ(stringVar(c, "shape_load"), ";001;2;04;, 1.5");
         }},
        {"a second LUT_VALUE: reads as VALUE:", "LUT_VALUE: a ;001;2;04;, 1.0 LUT_VALUE: cut 2.2",
         [](CAMg& c) {
             EXPECT_EQ(stringVar(c, "shape_Realized"), ";001;2;04;, 1.0");
             EXPECT_EQ(valueItem(c, "cut")->realizedText, "2.2");
         }},
        {"PLIMITS: sets both limits and the text as written", "PLIMITS: cut 0.1 10 PLIMITS: hgain -1e1 +5",
         [](CAMg& c) {
             EXPECT_EQ(doubleVar(c, "cut_lower_limit"), 0.1);
             EXPECT_EQ(doubleVar(c, "cut_upper_limit"), 10.0);
             EXPECT_EQ(valueItem(c, "cut")->limitsText, "0.1 To 10");
             EXPECT_EQ(doubleVar(c, "hgain_lower_limit"), -10.0);
             EXPECT_EQ(valueItem(c, "hgain")->limitsText, "-1e1 To +5");
         }},
        {"CAPACITOR: all entries; a missing number is 0",
         "CAPACITOR: C1 4.5 CAPACITOR: C2 1e-1 CAPACITOR: C3",
         [](CAMg& c) {
             EXPECT_EQ(doubleVar(c, "C1"), 4.5);
             EXPECT_EQ(doubleVar(c, "C2"), 0.1);
             EXPECT_EQ(doubleVar(c, "C3"), 0.0);
         }},
        {"SYMBOL: words to the end of the line", "SYMBOL: sym1 sym2\nsym3 NOTES: n1",
         [](CAMg& c) {
             // Each name keeps a leading space. The newline ends the list, so sym3 is dropped, yet
             // NOTES: after it is still found.
             EXPECT_EQ(c.myCurrentSymbolNames, " sym1 sym2");
             EXPECT_EQ(c.myCurrentNotesName, "n1");
         }},
        {"SYMBOL: stops at a keyword", "SYMBOL: a CIRCUIT: slow b",
         [](CAMg& c) {
             EXPECT_EQ(c.myCurrentSymbolNames, " a");
             EXPECT_EQ(c.myCurrentNetlistName, "slow");
         }},
        {"CIRCUIT: an unknown netlist keeps the current one", "CIRCUIT: nosuch",
         [](CAMg& c) { EXPECT_EQ(c.myCurrentNetlistName, "fast"); }, 1},
        {"CODEGROUP: before MCUGROUP:", "MCUGROUP: m CODEGROUP: g",
         [](CAMg& c) { EXPECT_EQ(c.myCurrentMcuGroup, "g"); }},
        {"MCUGROUP: alone", "MCUGROUP: m", [](CAMg& c) { EXPECT_EQ(c.myCurrentMcuGroup, "m"); }},
        {"no keyword: only the items are refreshed", "ERROR",
         [](CAMg& c) {
             EXPECT_EQ(valueItem(c, "cut")->value, 3.5);
             EXPECT_EQ(c.myCurrentNetlistName, "fast");
             EXPECT_EQ(c.myCurrentSymbolNames, "");
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a fresh CAM, as it would otherwise inherit the list, variables and names
        // changed by the row before.
        cam = loadEquationCam("filter.cam", "Highpass");
        // The refresh rows look for these two values in the items: 7.25 in corner after the switch
        // to Lowpass, 3.5 in cut when there is no keyword.
        cam->SetDoubleVariable("corner", 7.25);
        cam->SetDoubleVariable("cut", 3.5);
        boxes.clear();
        EXPECT_EQ(apply(r.text), 1);
        r.check(*cam);
        EXPECT_EQ(static_cast<int>(boxes.size()), r.boxCount);
    }
}

TEST_F(DialogResults, MissingNetlistFallsBackToTheFirst)
{
    // With no current name there is nothing to keep when nosuch is not found, so the first netlist
    // is taken and a second box says so.
    cam->myCurrentNetlistName.clear();
    EXPECT_EQ(apply("CIRCUIT: nosuch"), 1);
    EXPECT_EQ(cam->myCurrentNetlistName, "fast");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Netlist Name nosuch was returned from dialog equations but is not found in the CAM");
    EXPECT_EQ(boxes[1], "Illegal or non existent netlist specfification.  Choosing default.");
}

TEST_F(DialogResults, RadioItemsTakeTheirVariables)
{
    // The empty text holds no keyword, so the 1 reaches the radio item through the refresh from
    // its variable.
    cam->SetIntVariable("order", 1);
    EXPECT_EQ(apply(""), 1);
    EXPECT_EQ(cam->GetCurrentDialogItemList().GetRadios().front()->selected, 1);
}

// The length taken is the 11 header characters plus count times width: 11 + 2 * 3 = 17 in the
// first row, which leaves out the word rest.
TEST_F(DialogResults, ExtractLookupTableText)
{
    const struct
    {
        const char* text;
        const char* table;
    } rows[] = {
        {"x ;002;2;03;, 12 34 rest", ";002;2;03;, 12 34"},
        {";003;2;04;, 1.0", ";003;2;04;, 1.0"}, // shorter when the text ends
        {"no table here", ""},
        {";abc", ";abc"},
        {";-05;2;03;, 1", ";-05;2;03;,"}, // a negative size counts no element
    };
    for (const auto& r : rows)
        EXPECT_EQ(CAMg::ExtractLookupTableText(r.text), r.table) << r.text;
}

// "No" to the missing-list question abandons the results without ending the program.
TEST_F(DialogResults, MissingListAnsweredNoAbandons)
{
    answer = IDNO;
    EXPECT_EQ(apply("DIALOGITEMS: nosuch CAPACITOR: C1 5"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "Probable Dialog equation error: Can't Find DIALOGITEMLIST: nosuch. Do you wish to continue?");
    EXPECT_EQ(cam->GetCurrentDialogItemList().GetName(), "Highpass");
    // doubleVar gives -999 for a missing variable, so the CAPACITOR: entry after the failed switch
    // was not applied.
    EXPECT_EQ(doubleVar(*cam, "C1"), -999.0);
}

TEST_F(DialogResults, MissingListAnsweredYesGoesOn)
{
    answer = IDYES;
    EXPECT_EQ(apply("DIALOGITEMS: nosuch CAPACITOR: C1 5"), 1);
    EXPECT_EQ(cam->GetCurrentDialogItemList().GetName(), "Highpass");
    EXPECT_EQ(cam->myCurrentDialogName, "Highpass");
    EXPECT_EQ(doubleVar(*cam, "C1"), 5.0);
}

TEST_F(DialogResults, PreviousListGoneAborts)
{
    // the current list is not one of the CAM's lists, so switching back fails too
    CamPtr fresh(new CAMg("t"));
    // Loaded directly, since loadEquationCam would select a list and so remove the condition
    // tested here.
    ASSERT_EQ(fresh->readloadDatafromFile(equationFixture("filter.cam")), 0);
    answer = IDYES;
    std::string text = "DIALOGITEMS: nosuch";
    // The question about nosuch is answered with Yes, but there is no list to return to, so the
    // result is 0 all the same.
    EXPECT_EQ(fresh->ApplyDialogEquationResults(text), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Unable to switch to old dialog box. Aborting");
}
