// The precompiled-equation source generator: which sets it collects, the source it writes (compiled
// and run against a small header that declares what it uses) and where the files go.
#include "EquationTestSupport.h"

#include "cam/EquationStatements.h"
#include "platform/Folders.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Feeds equation texts with their variables to SimEquationCompiler and checks the C++ source that
// comes out. AddEquationSet collects sets, BuildSourceText turns them into one source, and
// WriteEquationSets puts that source into a file and empties the collection. Both sample texts are
// also compiled with g++ and run, so that the generated functions are judged by their answers and
// not only by their wording. The fixture points the program folder to a temporary directory first,
// because the compiler writes its traces to the log folder.
struct Generator : ::testing::Test
{
    QTemporaryDir dir;
    std::string base;
    std::unique_ptr<vemo::ScopedProgramFolder> folder;
    SimEquationCompiler compiler;

    void SetUp() override
    {
        // Ends with a slash, so file names can be appended directly.
        base = dir.path().toStdString() + "/";
        folder = std::make_unique<vemo::ScopedProgramFolder>(dir.path().toStdString());
        // The log folder is asked for only after the program folder was redirected, so it is
        // created under the temporary directory.
        vemo::ensureFolderExists(GetProgramLogFolder());
    }
    void TearDown() override { compiler.Clear(); }
};

// With the values of gainVariables, y = 0.5 * 4.0 = 2.0 and the answer is "out1 -2.000000".
const char* const kGainText = "double y = in1_CLOCKA_0 * gain;\nreturn \"out1 \" + StrMake(-y);\n";

// A helper function of its own, a string variable and a backslash in a literal.
const char* const kTableText = "double pick(string t, int i) { if (i > 0) { return 2.0; } return 1.0; }\n"
                               "string label = \"a\\\\b\";\n"
                               "return \"out1 \" + StrMake(pick(name, 1) * level);\n";

GenericVariableCollection gainVariables()
{
    GenericVariableCollection v;
    v.SetDouble("in1_CLOCKA_0", 0.5);
    v.SetDouble("gain", 4.0);
    // The text does not use this variable; it shows that a set may come with more than it needs.
    v.SetInt("TZERO", 0);
    return v;
}

GenericVariableCollection tableVariables()
{
    GenericVariableCollection v;
    v.SetDouble("level", 3.0);
    v.SetString("name", "x");
    // Also unused by the text, and an array: the source must contain no entry for it.
    v.SetDoubleArray("samples", {1.0, 2.0});
    return v;
}

// The text as a C string literal.
std::string cLiteral(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // A real line break would end the literal in the generated program, so it becomes a
        // backslash and an n.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // The escape character goes in first and the character itself follows below, so a"b comes
        // out as "a\"b".
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool haveCompiler()
{
    // The shell returns 0 only if g++ could be started; its output is discarded, as only the
    // status counts.
    return std::system("g++ --version > /dev/null 2>&1") == 0;
}

} // namespace

TEST_F(Generator, EqualSetsAreCollectedOnce)
{
    // The result is 0 for a newly stored set, the number of the equal set if there is one already,
    // counted from 1, and -1 for a refusal. The object id passed here later becomes part of the
    // function names.
    EXPECT_EQ(compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain"), 0);
    GenericVariableCollection more = gainVariables();
    more.SetInt("extra", 1);
    EXPECT_EQ(compiler.AddEquationSet(more, kGainText, 13, "Gain"), 1) << "same text, its variables present";
    EXPECT_EQ(compiler.GetSetCount(), 1);
    GenericVariableCollection fewer;
    fewer.SetDouble("gain", 1.0);
    // The text equals that of set 1, but in1_CLOCKA_0 is missing, so set 1 could not be run with
    // these variables and a separate set is stored.
    EXPECT_EQ(compiler.AddEquationSet(fewer, kGainText, 14, "Gain"), 0) << "a variable of the set is missing";
    EXPECT_EQ(compiler.AddEquationSet(tableVariables(), kTableText, 15, "Table"), 0);
    EXPECT_EQ(compiler.GetSetCount(), 3);
    EXPECT_NE(compiler.myExecutorLines.back().find("if(x == 3)"), std::string::npos);
    // The guarded chooser line carries the length after "string" became "CString".
    const std::string body = std::string(kTableText);
    // The text contains "string" twice, as a parameter type and as a declaration. Each replacement
    // adds one character, so the expected length is the original one plus 2.
    const size_t strings = 2;
    EXPECT_NE(compiler.myGuardedChooserLines.back().find(
                  "ProximityCheck(" + std::to_string(body.size() + strings) + ",simEquations.GetLength(),10)"),
              std::string::npos)
        << compiler.myGuardedChooserLines.back();

    GenericVariableCollection bad;
    bad.SetDouble("a-b", 1.0);
    // A hyphen cannot stand in a C++ name, so the set is refused, the error quotes the name and
    // the count stays at 3.
    EXPECT_EQ(compiler.AddEquationSet(bad, "return \"\";", 16, "Bad"), -1);
    EXPECT_NE(compiler.GetLastError().find("\"a-b\""), std::string::npos);
    EXPECT_EQ(compiler.GetSetCount(), 3);
}

TEST_F(Generator, TheSourceHasTheFunctionsInFinalForm)
{
    compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain");
    compiler.AddEquationSet(tableVariables(), kTableText, 15, "Table");
    const std::string source = compiler.BuildSourceText();
    // Each set gives a value function and a function that recognises it, both named after the
    // object id; the two functions shared by all sets come last.
    EXPECT_EQ(compiler.myNames, (std::vector<std::string>{"objectid_12", "CompareObjectid12", "objectid_15",
                                                           "CompareObjectid15", "chooseEquations",
                                                           "ExecuteEquations"}));
    // The helper leaves the value function under its new name and stands in front of it.
    const size_t helper = source.find("double objectid_15pick(CString t, int i)");
    // C++ allows no function inside another, so pick has to be moved out of the text and must
    // stand before the function that calls it. The prefix with the object id keeps it apart from a
    // helper of the same name in another set.
    const size_t value = source.find("CString objectid_15(GenericVariableCollection & myVar)");
    ASSERT_NE(helper, std::string::npos) << source;
    ASSERT_NE(value, std::string::npos);
    EXPECT_LT(helper, value);
    EXPECT_NE(source.find("objectid_15pick(name, 1)"), std::string::npos);
    EXPECT_EQ(source.find(" pick("), std::string::npos);
    // Only the used variables are read; the double array stands in no cast.
    EXPECT_NE(source.find("double level; \nmyVar.Get(\"level\", level);"), std::string::npos);
    // The string variable appears with a fixed text, not with the value "x" that came with the
    // set.
    EXPECT_NE(source.find("mySavedVar.Add(\"name\", (CString) \"hi there\");"), std::string::npos);
    EXPECT_EQ(source.find("mySavedVar.Add(\"samples\""), std::string::npos);
    EXPECT_EQ(source.find("() 0"), std::string::npos);
    EXPECT_EQ(source.find("//---------------------"), std::string::npos);
}

TEST_F(Generator, TheSourceCompilesAndChoosesAndRunsItsSets)
{
    if (!haveCompiler())
        GTEST_SKIP() << "no g++";
    // The names hold quotes, a trailing backslash and a line break, characters that could end a
    // literal or change the extent of a comment in C++ source. The program must compile in spite
    // of them.
    compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain \"stage\" \\");
    compiler.AddEquationSet(tableVariables(), kTableText, 15, "Table\nnext line");
    const std::string source = compiler.BuildSourceText();
    const std::string program = base + "eqnpack.cpp";
    // The recognisers see the texts as a CAM would hand them, with other blanks and comments.
    const std::string gainSeen = "double y = in1_CLOCKA_0 * gain;\n  return \"out1 \" + StrMake(-y); // same\n";
    // The program counts its failed checks and returns the count, so exit status 0 means all
    // passed. Set 2 answers 6.000000 because pick returns 2.0 for i = 1 and level is 3.0. A buffer
    // of 5 cannot hold the 14 characters of set 1's answer, so that call must give 0. The stream
    // is a temporary and closes at the end of the statement, before g++ reads the file.
    std::ofstream(program) << "#include \"eqnpack_stub.h\"\n#include <cstdio>\n"
                           << source << R"(
int main()
{
    GenericVariableCollection v;
    v.Add("in1_CLOCKA_0", 0.5);
    v.Add("gain", 4.0);
    v.Add("TZERO", 0);
    char buffer[15000];
    int failures = 0;
    if (chooseEquations(v, )" << cLiteral(gainSeen) << R"() != 1)
        ++failures;
    if (chooseEquations(v, "return 0;") != 0)
        ++failures;
    if (ExecuteEquations(v, 1, buffer, 15000) != 1 || std::strcmp(buffer, "out1 -2.000000") != 0)
        ++failures;
    if (ExecuteEquations(v, 9, buffer, 15000) != 0 || buffer[0] != 0)
        ++failures;
    if (ExecuteEquations(v, 1, buffer, 5) != 0)
        ++failures;
    GenericVariableCollection t;
    t.Add("level", 3.0);
    t.Add("name", CString("x"));
    if (chooseEquations(t, )" << cLiteral(kTableText) << R"() != 2)
        ++failures;
    if (ExecuteEquations(t, 2, buffer, 15000) != 1 || std::strcmp(buffer, "out1 6.000000") != 0)
        ++failures;
    std::printf("%d\n", failures);
    return failures;
}
)";
    const std::string exe = base + "eqnpack";
    // The include path leads to the stub header; both output streams of g++ go to a file that is
    // shown if the build fails.
    const std::string command = "g++ -Wall -std=c++17 -I" + std::string(VEMO_FIXTURES_DIR) + "/equations -o " +
                                exe + " " + program + " > " + base + "gcc.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readWholeFile(base + "gcc.txt") << source;
    EXPECT_EQ(std::system(exe.c_str()), 0);
}

TEST_F(Generator, WritingReplacesTheFileAndTracesGoToTheLogFolder)
{
    const std::string out = base + "sets.cpp";
    // Writing without any set is a success that leaves no trace files.
    EXPECT_TRUE(compiler.WriteEquationSets()) << "nothing to write";
    EXPECT_FALSE(std::filesystem::exists(GetProgramLogFolder() + "simulator_comp_trace.txt"));

    compiler.SetOutputFileName(out);
    compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain");
    ASSERT_TRUE(compiler.WriteEquationSets());
    const std::string first = readWholeFile(out);
    // A successful write empties the collection. The next set is therefore number 1 again, which
    // is why the second file can equal the first.
    EXPECT_EQ(compiler.GetSetCount(), 0);
    compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain");
    ASSERT_TRUE(compiler.WriteEquationSets());
    // Equality also shows that the old file was replaced; appending would have doubled it.
    EXPECT_EQ(readWholeFile(out), first) << "one copy of the source";
    EXPECT_EQ(countOccurrences(first, "int\tchooseEquations("), 1);
    for (const char* name : {"simulator_comp_unprocessed.txt", "simulator_comp_trace.txt",
                             "simulator_nestlevel_trace.txt", "simulator_adjusted_trace.txt"})
        EXPECT_TRUE(std::filesystem::exists(GetProgramLogFolder() + name)) << name;
    EXPECT_NE(readWholeFile(GetProgramLogFolder() + "simulator_comp_trace.txt")
                  .find("Got function named objectid_12 \n"),
              std::string::npos);

    // The folders do not exist and are not created, so the write must fail and leave the reason in
    // GetLastError.
    compiler.SetOutputFileName(base + "missing/folder/sets.cpp");
    compiler.AddEquationSet(gainVariables(), kGainText, 12, "Gain");
    EXPECT_FALSE(compiler.WriteEquationSets());
    EXPECT_EQ(compiler.GetLastError(),
              "Error detected:   Can't open output file " + base + "missing/folder/sets.cpp\n");
}
