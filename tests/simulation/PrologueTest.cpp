/*
 * Checks the texts that a CAM puts in front of its equation programs: declarations of clocks,
 * dialog values, lookup tables, capacitors and counters, as well as the capacitor report. Most
 * tests load a fixture CAM, set variables on it, build a prologue and compare the text with a
 * golden file or search it for single lines. Building a dialog prologue changes the CAM, since the
 * text is kept in it and firstTime drops to 0, so the order of builds within a test matters. One
 * test also runs the declarations through the interpreter to show that values survive the round
 * trip.
 */
#include "EquationTestSupport.h"

#include "cam/EquationPrologue.h"
#include "cam/Netlist.h"
#include "cam/io_cells.h"
#include "equations/Interpret.h"
#include "equations/builtins/EqnBuiltins.h"

#include <gtest/gtest.h>

namespace {

// Compares with a golden text of tests/fixtures/equations; a mismatch leaves the actual text beside the
// test binary for inspection.
void expectGolden(const std::string& actual, const std::string& goldenName)
{
    const std::string golden = readWholeFile(equationFixture(goldenName));
    if (actual != golden) {
        // Binary mode writes the line ends just as they are in the text, so the file can be
        // compared with the golden one byte for byte.
        std::ofstream out("actual_" + goldenName, std::ios::binary);
        out << actual;
    }
    EXPECT_EQ(actual, golden) << goldenName;
}

// BuildDialogPrologue returns a count, not the text, so the text is read back from the CAM. The
// value collection belongs to the caller and is freed here. Each call is a real build with its
// side effects: a second call on the same CAM can give another text, for instance firstTime = 0.
std::string dialogPrologue(CAMg& cam)
{
    std::unique_ptr<GenericVariableCollection> values(cam.GetDialogValueVariables());
    cam.BuildDialogPrologue(*values);
    return cam.myLastDialogPrologue;
}

} // namespace

TEST(Prologue, DeclarationValueFormat)
{
    // The texts fit six decimals less the whole part of log10 of the value's size: 250000 has 5
    // and keeps one decimal, 10 has 1 and keeps five, 0.05 has -1 and gets seven. From 1e6 upwards
    // no decimals are left and the point goes too. Zero gets six decimals.
    const struct
    {
        double value;
        const char* text;
    } rows[] = {
        {1000000.0, "1000000"}, {250000.0, "250000.0"}, {0.5, "0.500000"},      {0.05, "0.0500000"},
        {0.0, "0.000000"},      {-3.25, "-3.250000"},   {1e7, "10000000"},      {1.0, "1.000000"},
        {9.99, "9.990000"},     {10.0, "10.00000"},     {0.001, "0.001000000"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FormatDeclarationValue(r.value), r.text) << r.value;
        // A new string per row, so no row can see the text of the one before.
        std::string line;
        CAMg::MakeDoubleDeclaration(r.value, "v", line);
        EXPECT_EQ(line, std::string("double v = ") + r.text + ";\n");
    }
}

TEST(Prologue, StepBuildersAppendUnlessCompiled)
{
    // The compiled flag drops only the text. The values must reach the collection in both modes,
    // which is why the getters below are checked in each pass.
    for (bool compiled : {false, true}) {
        GenericVariableCollection c;
        std::string text;
        CAMg::AddIntDeclaration(-7, "n", text, c, compiled);
        CAMg::AddDoubleDeclaration(0.5, "x", text, c, compiled);
        CAMg::AddStringDeclaration("abc", "s", text, c, compiled);
        EXPECT_EQ(text, compiled ? "" : "int n = -7;\ndouble x = 0.500000;\nstring s = \"abc\";\n");
        // The start values differ from the expected ones, so a getter that reports success without
        // writing is noticed.
        int32_t n = 0;
        double x = 0;
        std::string s;
        EXPECT_TRUE(c.GetInt("n", n) && n == -7);
        EXPECT_TRUE(c.GetDouble("x", x) && x == 0.5);
        EXPECT_TRUE(c.GetString("s", s) && s == "abc");
    }
}

// A string value is data: whatever it holds, the program reads it back unchanged and runs no code of it.
TEST(Prologue, StringValuesCannotInjectCode)
{
    // The second value would close the literal and return early if its quote were copied as it
    // stands; the third tries to continue the expression after a closing quote. The others cover
    // control characters, comment signs and bytes above 127.
    const std::string values[] = {
        "plain",
        "a\"; return \"injected",
        "back\\slash\" + StrMake(1) + \"",
        "line\nbreak\ttab\r",
        "/* not a comment */ // nor this",
        std::string("\x01\x7f\xb5 high"),
    };
    Interpret ip(VEMO_BIN_DIR);
    for (const std::string& v : values) {
        GenericVariableCollection c;
        std::string text;
        CAMg::AddStringDeclaration(v, "s", text, c, false);
        // Appending a return of the variable makes the program hand back what it read, so writer
        // and reader of the literal are tested together.
        EXPECT_EQ(ip.Execute(text + "return s;\n"), v) << text << ip.GetErrorMessage();
    }
    std::string line;
    GenericVariableCollection c;
    CAMg::AddStringDeclaration("a\"b", "s", line, c, false);
    EXPECT_EQ(line, "string s = \"a\\\"b\";\n");
}

TEST(Prologue, DialogPrologueOfFixtureCam)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    cam->SetDoubleVariable("GBW_MHz", 4.5);
    cam->SetIntVariable("fast_available", 1);
    // The lambda frees the collection as soon as the count is known; the checks that follow use
    // only what the CAM keeps.
    const int count = [&] {
        std::unique_ptr<GenericVariableCollection> values(cam->GetDialogValueVariables());
        return cam->BuildDialogPrologue(*values);
    }();
    expectGolden(cam->myLastDialogPrologue, "filter_dialog_prologue.txt");
    EXPECT_EQ(count, 16);
    EXPECT_EQ(cam->myDialogEquationProgram, cam->myLastDialogPrologue);

    // The run marks what it declared and firstTime is 0 from now on.
    int v = -1;
    // Starting from -1 keeps a read that stores nothing from passing as 0.
    EXPECT_TRUE(cam->GetIntVariable("firstTime", v) && v == 0);
    EXPECT_TRUE(cam->GetIntVariable("gain.used_at_least_once", v) && v == 1);
    EXPECT_TRUE(cam->GetIntVariable("mode.used_at_least_once", v) && v == 1);
    EXPECT_FALSE(cam->GetIntVariable("hgain.used_at_least_once", v));
    const std::string second = dialogPrologue(*cam);
    // The space before int is part of the generated line, so the search text needs it.
    EXPECT_NE(second.find("\n int firstTime = 0;\n"), std::string::npos);
}

TEST(Prologue, SimulationPrologueOfFixtureCam)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    cam->SetDoubleVariable("C2", 25.5);
    cam->SetIntVariable("Ticks", 3);
    cam->SetIntVariable("mode", 1);
    // The quotes make the golden text cover the escaping of the load text too.
    cam->SetStringVariable("shape_load", "a \"quoted\" load");
    const std::string text = cam->BuildSimulationPrologue();
    expectGolden(text, "filter_simulation_prologue.txt");
    // capacitors C1..C4, 6 dialog items, one counter, netlist, who_I_am, loafvar0, the load text
    EXPECT_EQ(cam->mySimulationDeclarationCount, 4 + 6 + 1 + 2 + 1 + 1);
}

TEST(Prologue, InputOutputCellDeclaresOrientationInsteadOfClocks)
{
    CamPtr cell = loadEquationCam("iocell_eq.cam", "default", true);
    const std::string text = dialogPrologue(*cell);
    expectGolden(text, "iocell_dialog_prologue.txt");
    EXPECT_EQ(text.find("clocka"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this tests the first line. The
    // blank after the semicolon belongs to it.
    EXPECT_EQ(text.rfind("int NumberOfParameters = 5; \n", 0), 0u) << "GBW_MHz, Orientation, firstTime, "
                                                                      "drive and cell_available";
}

// The cell's own orientation, not an empty text, once it sits on a chip edge.
TEST(Prologue, InputOutputCellDeclaresItsOrientation)
{
    CamPtr cell = loadEquationCam("iocell_eq.cam", "default", true);
    // The cast is unchecked and relies on the loader having returned an io_cells object for the
    // argument true.
    static_cast<io_cells*>(cell.get())->SetPlacement(20.0, "left");
    // The message is evaluated only on failure and builds again, so the text it prints comes from
    // a second build, not from the one searched.
    EXPECT_NE(dialogPrologue(*cell).find("\nstring Orientation = \"left\";\n"), std::string::npos)
        << dialogPrologue(*cell);
}

// Names that are contacts of the CAM carry their values in the contacts: once the contacts exist,
// only the other names get clocked variables.
TEST(Prologue, ContactsGetNoClockedVariables)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    const std::string without = cam->BuildClockedVariableDeclarations();
    EXPECT_NE(without.find("double vin_CLOCKA_0"), std::string::npos) << without;
    cam->CreateContacts();
    // Without these two contacts the empty result below would prove nothing, so the test stops
    // here if either is missing.
    ASSERT_NE(cam->FindContactByName("vin"), nullptr);
    ASSERT_NE(cam->FindContactByName("vout"), nullptr);
    EXPECT_EQ(cam->BuildClockedVariableDeclarations(), "");
}

TEST(Prologue, ClockValueTexts)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    const std::string text = dialogPrologue(*cam);
    // A clock of 1e6 prints without a decimal point, in line with the first row of the format
    // table.
    EXPECT_NE(text.find("double clocka = 1000000;\n"), std::string::npos) << text;
}

TEST(Prologue, OtherListValuesHeldInsideStoredLimits)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    // hgain reads 12 with limits 0.1 to 10 from the definition
    EXPECT_NE(dialogPrologue(*cam).find("double hgain = 10.00000;\n"), std::string::npos);
    // a value below its lower limit: the lower limit
    cam->SetDoubleVariable("cut_lower_limit", 4.0);
    EXPECT_NE(dialogPrologue(*cam).find("double cut = 4.000000;\n"), std::string::npos);
}

TEST(Prologue, OneDeclarationPerNameFromTheFirstList)
{
    CAMg cam("t");
    for (const char* name : {"first", "second"}) {
        auto list = std::make_unique<DialogItemList>(&cam, name);
        auto v = std::make_unique<Dialog_Value>();
        v->name = "gain";
        // The lists differ in the value of gain, which shows whose declaration was kept: 1.5 from
        // the first, 7.0 from the second.
        v->value = name[0] == 'f' ? 1.5 : 7.0;
        list->GetValues().push_back(std::move(v));
        auto r = std::make_unique<Dialog_Radio>();
        r->name = "pick";
        r->selected = 0;
        list->GetRadios().push_back(std::move(r));
        cam.AddDialogItemList(std::move(list));
    }
    const std::string text = dialogPrologue(cam);
    EXPECT_EQ(countOccurrences(text, "gain = "), 1) << text;
    EXPECT_NE(text.find("double gain = 1.500000;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("int pick = 1;\n"), std::string::npos) << "first choice declared 1-based";
}

TEST(Prologue, EmptyCamGivesTheFixedLines)
{
    CAMg cam("t");
    // The count of 6 covers four clocks, GBW_MHz and firstTime, but not the count line itself.
    EXPECT_EQ(dialogPrologue(cam), "int NumberOfParameters = 6; \n"
                                   "double clocka = 1000000;\ndouble clockb = 1000000;\n"
                                   "double clockc = 1000000;\ndouble clockd = 1000000;\n"
                                   "double GBW_MHz = 0.000000;\n int firstTime = 1;\n");
}

TEST(Prologue, LookupTableClampedInTheDeclarationOnly)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    std::string table = FormatCountedValueString(3, 10, 0.0);
    ASSERT_EQ(setArrayValue(0, table, 12000.0), 1);
    ASSERT_EQ(setArrayValue(1, table, -1.25), 1);
    ASSERT_EQ(setArrayValue(2, table, -20000.0), 1);
    cam->SetStringVariable("shape", table);

    // The expected text is a copy with the outer entries set to the limits: 12000 becomes 10000,
    // -20000 becomes -10000, and -1.25 stays.
    std::string expected = table;
    setArrayValue(0, expected, 10000.0);
    setArrayValue(2, expected, -10000.0);
    std::string text = dialogPrologue(*cam);
    EXPECT_NE(text.find("string shape = " + eqnQuoteString(expected) + ";\n"), std::string::npos) << text;
    std::string stored;
    cam->GetStringVariable("shape", stored);
    // The stored table keeps its values beyond the limits; only the declared text is clamped.
    EXPECT_EQ(stored, table);

    // within the limits the table is declared unchanged; stored limits narrow it
    cam->SetStringVariable("shape", FormatCountedValueString(2, 10, 5.5));
    text = dialogPrologue(*cam);
    EXPECT_NE(text.find("string shape = \"" + FormatCountedValueString(2, 10, 5.5) + "\";\n"),
              std::string::npos);
    // This limit's name is spelled shape_upperLimit, unlike cut_lower_limit for a plain value.
    // Both entries of 5.5 must come out as 2.0.
    cam->SetDoubleVariable("shape_upperLimit", 2.0);
    text = dialogPrologue(*cam);
    std::string narrowed = FormatCountedValueString(2, 10, 5.5);
    setArrayValue(0, narrowed, 2.0);
    setArrayValue(1, narrowed, 2.0);
    EXPECT_NE(text.find("string shape = \"" + narrowed + "\";\n"), std::string::npos) << text;
}

TEST(Prologue, CellScanFindsEachMarkerOnce)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    const Netlist& fast = *cam->GetNetlists().front();
    // cells in the netlist's list order (the last cell of the definition first)
    EXPECT_EQ(ScanNetlistCellNames(fast, "cap"), (std::vector<std::string>{"C2", "C3", "C1", "C2"}));
    EXPECT_EQ(ScanNetlistCellNames(fast, "counter"), (std::vector<std::string>{"Ticks"}));
    // The scan above lists C2 twice, but a name may be declared only once. C4 appears here
    // although the scan of this netlist does not give it.
    const std::string caps = cam->BuildCapacitorDeclarations();
    EXPECT_EQ(caps, "double C2 = 0.000000;\ndouble C3 = 0.000000;\ndouble C1 = 0.000000;\n"
                    "double C4 = 0.000000;\n");
}

TEST(CapacitorReport, FourToALineFromTheCurrentNetlistOnly)
{
    CamPtr cam = loadEquationCam("caps.cam", "");
    // 10.7 is reported as 10 and, further down, -2.9 as -2: the report cuts towards zero and does
    // not round.
    const double values[] = {10.7, 20, 30, 40, 50};
    for (int i = 0; i < 5; ++i)
        cam->SetDoubleVariable("C" + std::to_string(i + 1), values[i]);
    // C9 has a value but must stay out of the report while the netlist "five" is current.
    cam->SetDoubleVariable("C9", 90);
    cam->myCurrentNetlistName = "five";
    EXPECT_EQ(cam->AppendCapacitorReport(),
              "\n\nCaps:\n     C1 = 10   C2 = 20   C3 = 30   C4 = 40   \n     C5 = 50   ");
    std::string report = "Name = x";
    // This overload appends to the caller's text, so the name put there first has to remain in
    // front.
    cam->AppendCapacitorReport(report);
    EXPECT_EQ(report.rfind("Name = x\n\nCaps:\n     C1 = 10", 0), 0u);

    cam->SetDoubleVariable("C9", -2.9);
    cam->myCurrentNetlistName = "other";
    EXPECT_EQ(cam->AppendCapacitorReport(), "\n\nCaps:\n     C9 = -2   ");
    cam->myCurrentNetlistName = "none";
    EXPECT_EQ(cam->AppendCapacitorReport(), "\n\nCaps:");
    // An unknown netlist name gives the heading alone, just like a netlist without capacitors.
    cam->myCurrentNetlistName = "nosuch";
    EXPECT_EQ(cam->AppendCapacitorReport(), "\n\nCaps:");
}

// The table's name comes with the design record: one that is no plain identifier is not declared.
TEST(Prologue, LookupTableNameMustBeAnIdentifier)
{
    CamPtr cam = loadEquationCam("filter.cam", "Lowpass");
    // Placed after "string ", this name would form complete statements, with a return that ends
    // the program before the equations run.
    const std::string bad = "t = \"\"; return \"injected\"; string u";
    cam->LookUpTableName = bad;
    // The table gets a value under that very name, so its absence from the text is due to the name
    // and not to a missing value.
    cam->SetStringVariable(bad, FormatCountedValueString(1, 10, 1.0));
    const std::string dialog = dialogPrologue(*cam);
    EXPECT_EQ(dialog.find("injected"), std::string::npos) << dialog;
    EXPECT_EQ(dialog.rfind("int NumberOfParameters = 14; \n", 0), 0u);
    // The simulation prologue is built by a separate method, so the name is checked there as well.
    const std::string simulation = cam->BuildSimulationPrologue();
    EXPECT_EQ(simulation.find("injected"), std::string::npos) << simulation;
}
