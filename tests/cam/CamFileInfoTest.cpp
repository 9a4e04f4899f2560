// Header scan and approval of CAM files, equation text services, clocks and variables.
#include "CAMgTestSupport.h"

#include "cam/CamFileInfo.h"
#include "cam/EquationStatements.h"
#include "platform/Folders.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A library folder under a temporary program folder holding a stamped copy of a fixture.
struct Library
{
    // Checks the scan of a CAM file's header, revision entries and checksum, the text services for
    // equations, and the clock counters, variables and hit test of a CAMg, none of it through a
    // dialog. The file tests work on a stamped copy of a fixture in a temporary library, whose
    // text they edit in memory to see which changes cost the approval. The equation tests share
    // one compiler object, so what they add to it they must take out again.
    QTemporaryDir dir;
    // Declared after the directory and so destroyed before it: the program folder is put back
    // while the temporary one still exists.
    std::unique_ptr<vemo::ScopedProgramFolder> scoped;
    std::string camPath;
    std::string text;
    Library()
    {
        // Must come before the first GetLibrariesFolder() call, so that the library is created
        // below the temporary folder.
        scoped = std::make_unique<vemo::ScopedProgramFolder>(dir.path().toStdString());
        QDir().mkpath(QString::fromStdString(GetLibrariesFolder() + "Filters"));
        std::vector<std::string> lines = textLines(readFileText(camFixturePath("standard.cam")));
        std::string error;
        // Stamping changes the lines in place, so the text is joined afterwards and the file on
        // disk and the member hold the same stamped definition.
        EXPECT_TRUE(StampCamDefinition(lines, error)) << error;
        text = joinLines(lines);
        camPath = GetLibrariesFolder() + "Filters/Gain.cam";
        writeFileText(camPath, text);
    }
};

} // namespace

TEST(CamFileInfo, StampedFileIsApprovedWithAndWithoutExtension)
{
    QuietMessages quiet;
    Library lib;
    for (const char* name : {"Gain.cam", "Gain"}) {
        CamFileInfo info;
        ASSERT_TRUE(info.Load(name, "Filters")) << name;
        EXPECT_EQ(info.GetCamName(), "Gain");
        EXPECT_EQ(info.GetModuleName(), "Inverting Gain Stage");
        EXPECT_EQ(info.GetModuleVersion(), "1.2.0");
        EXPECT_TRUE(info.IsApproved());
    }
    CamFileInfo missing;
    // A file that is not found leaves the object empty: no name and no approval.
    EXPECT_FALSE(missing.Load("Nothing", "Filters"));
    EXPECT_FALSE(missing.IsApproved());
    EXPECT_EQ(missing.GetCamName(), "");
}

// What the file's revision entries say of the versions newer than an instance's, newest first whatever
// their order in the file; an entry's lines joined, a keyword inside a line or a comment no entry.
TEST(CamFileInfo, ChangesSinceAVersionComeFromTheRevisionEntries)
{
    QuietMessages quiet;
    Library lib;
    CamFileInfo info;
    ASSERT_TRUE(info.Load("Gain", "Filters"));
    // The version asked for is itself left out: from 1.0.0 on there are 1.2.0 and 1.1.0, parted by
    // a blank line, from 1.1.0 on just 1.2.0, and from 1.2.0 on nothing.
    EXPECT_EQ(info.GetChangesSince("1.0.0"), "1.2.0: Added the lookup table.\n\n1.1.0: Fixed the clock ratio.");
    EXPECT_EQ(info.GetChangesSince("1.1.0"), "1.2.0: Added the lookup table.");
    EXPECT_EQ(info.GetChangesSince("1.2.0"), "");
    // Three candidates, of which one counts: the first stands inside a comment and the last has no
    // END_IP_REVISION_ENTRY:, so it is dropped whole.
    const auto entries = CamFileInfo::ReadRevisionEntries("// an IP_REVISION_ENTRY: \"9.0.0\" in a comment\n"
                                                          "IP_REVISION_ENTRY: \"2.0.0\"\n  First line,\n\n"
                                                          "  second line.\nEND_IP_REVISION_ENTRY:\n"
                                                          "IP_REVISION_ENTRY: \"3.0.0\"\nnever ended\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "2.0.0");
    // Lines are trimmed, the empty one is skipped, and the rest are joined with one blank.
    EXPECT_EQ(entries[0].second, "First line, second line.");
}

TEST(CamFileInfo, ApprovalFollowsTheText)
{
    Library lib;
    const std::string& t = lib.text;
    // Text before MODULE:, indentation and blank lines do not count.
    std::string head = "// a new comment\n" + t;
    EXPECT_TRUE(CamFileInfo::CheckApproval(head));
    std::string indented = t;
    // Put in front of a keyword, so that the tab and blanks are indentation and not part of a
    // value.
    indented.insert(indented.find("MODULE_ID:"), "\t  ");
    indented.insert(indented.find("CIRCUIT:"), "\n\n");
    EXPECT_TRUE(CamFileInfo::CheckApproval(indented));
    // Any other character after MODULE: does.
    std::string edited = t;
    // Changes "F" to "f" and nothing else: length and layout stay the same, so case alone is
    // enough to lose the approval.
    edited.replace(edited.find("First release."), 1, "f");
    EXPECT_FALSE(CamFileInfo::CheckApproval(edited));
    // The loader agrees with the scan.
    int r = 0;
    CamPtr cam = loadCam(lib.camPath, r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    EXPECT_TRUE(cam->IsApproved());
    // A checksum line that ends the file without a newline never matches.
    std::string last = t;
    size_t p = last.find("IPCHECKSUM:");
    size_t nl = last.find('\n', p);
    std::string line = last.substr(p, nl - p);
    // Takes the line out together with its newline and then adds it at the end without one. The
    // checksum's characters are unchanged; its place and its ending are not.
    last.erase(p, nl - p + 1);
    last += line;
    EXPECT_FALSE(CamFileInfo::CheckApproval(last));
    EXPECT_FALSE(CamFileInfo::CheckApproval("no module here"));
    EXPECT_EQ(CamFileInfo::ReadModuleName("MODULE_NAME: Gain   \n"), "Gain");
    // The name is read up to the line end, so a line without a newline gives nothing, while
    // trailing blanks are cut off.
    EXPECT_EQ(CamFileInfo::ReadModuleName("MODULE_NAME: Gain"), "");
}

TEST(EquationStatements, FunctionDefinitionsAreFound)
{
    // One object for the whole program, not a fresh one for this test.
    SimEquationCompiler& c = GetSimEquationCompiler();
    struct Case
    {
        const char* text;
        int found;
        const char* name;
        const char* startsWith;
    };
    // The second case has no parameters and the third a name that starts with a digit, and neither
    // is taken for a definition. In the last one, blanks around the name and the brackets do no
    // harm, and the body need not be closed.
    const Case cases[] = {
        {"x = 1; double gain(double x) { return x; }", 1, "gain", "double gain"},
        {"double f() { return 1; }", 0, "", ""},
        {"a = 1; int 2x(int a) { }", 0, "", ""},
        {"y = 2 ; int g ( int a , double b ) {", 1, "g", "int g"},
    };
    for (const Case& k : cases) {
        int pos = 0, start = -1, brace = -1;
        std::string name;
        std::string text = k.text;
        int r = c.TokenizeStatement(text, pos, start, brace, name);
        EXPECT_EQ(r, k.found) << k.text;
        if (r) {
            EXPECT_EQ(name, k.name);
            // start points at the return type and not at the name: in the first case it is 7, just
            // after "x = 1; ".
            EXPECT_EQ(text.substr(static_cast<size_t>(start), std::string(k.startsWith).size()),
                      k.startsWith);
            EXPECT_EQ(text[static_cast<size_t>(brace)], '{');
        } else {
            // A search without a result leaves pos at the end of the text.
            EXPECT_EQ(pos, static_cast<int>(text.size()));
        }
    }
}

TEST(EquationStatements, DeclarationsAndEquationSets)
{
    GenericVariableCollection c;
    ParseVariableDeclarations("double gain = 2.5; int n = 3; long m = 4; string s = \"a b\";", c);
    double g = 0;
    int32_t n = 0;
    std::string s;
    EXPECT_TRUE(c.GetDouble("gain", g));
    EXPECT_EQ(g, 2.5);
    EXPECT_TRUE(c.GetInt("n", n));
    EXPECT_EQ(n, 3);
    // The declaration of type long is passed over without stopping the parse: s, which follows it,
    // is still read.
    EXPECT_EQ(c.Find("m"), nullptr);
    EXPECT_TRUE(c.GetString("s", s));
    EXPECT_EQ(s, "a b");
    // Prologue lines, one declaration each, with nothing after the ";" but the line end.
    ParseVariableDeclarations(
        "double Cin = 2.000000;\ndouble Cout = 1.000000;\nint pol = 2;\n string netlist = "
        "\"inv_p1\";\nint loafvar0 = 100.00000000;\n",
        c);
    EXPECT_TRUE(c.GetDouble("Cin", g));
    EXPECT_EQ(g, 2.0);
    EXPECT_TRUE(c.GetDouble("Cout", g));
    EXPECT_EQ(g, 1.0);
    EXPECT_TRUE(c.GetInt("pol", n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(c.GetString("netlist", s));
    EXPECT_EQ(s, "inv_p1");
    EXPECT_TRUE(c.GetInt("loafvar0", n));
    // An int written with decimals is still read as an int: 100.00000000 becomes 100.
    EXPECT_EQ(n, 100);

    SimEquationCompiler& comp = GetSimEquationCompiler();
    GenericVariableCollection stored;
    stored.SetDouble("gain", 1.0);
    stored.SetInt("extra", 1);
    // The two lists belong together by index, so a text and its collection are added as a pair.
    comp.myTexts.push_back("return \"y 1\";");
    comp.myCollections.push_back(stored);
    EXPECT_FALSE(comp.HasEquationSet(c, "return \"y 1\";")); // c has no "extra"
    c.SetInt("extra", 0);
    // Names decide and values do not: gain is 2.5 here against 1.0 in the stored set, extra is 0
    // against 1, and c holds further variables besides. The equation text, however, has to match
    // to the letter, case included.
    EXPECT_TRUE(comp.HasEquationSet(c, "return \"y 1\";"));
    EXPECT_FALSE(comp.HasEquationSet(c, "return \"Y 1\";"));
    // The compiler outlives this test, so both lists go back to their former length, again as a
    // pair.
    comp.myTexts.pop_back();
    comp.myCollections.pop_back();
}

TEST(EquationStatements, WrapTextAndLogFiles)
{
    // Without a blank there is no place to break, so a word longer than the width stays whole.
    EXPECT_EQ(WrapText(std::string(200, 'a'), 80), std::string(200, 'a'));
    std::string words;
    // Thirty times five characters make 150, so at a width of 80 there must be at least one break.
    for (int i = 0; i < 30; ++i)
        words += "word ";
    std::string wrapped = WrapText(words, 80);
    size_t nl = wrapped.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // The break goes in before the blank, which then starts the next line.
    EXPECT_EQ(wrapped[nl + 1], ' ');
    QTemporaryDir dir;
    vemo::ScopedProgramFolder scoped(dir.path().toStdString());
    vemo::ensureFolderExists(GetProgramLogFolder());
    std::string path;
    // The empty path is filled in by the first call and handed to the second, which must add to
    // the same file and not start it afresh.
    AppendToLogFile(path, "first\n", "eqn.log");
    AppendToLogFile(path, "second\n", "eqn.log");
    EXPECT_EQ(path, GetProgramLogFolder() + "eqn.log");
    EXPECT_EQ(readFileText(path), "first\nsecond\n");
}

TEST(CAMgClocks, CountersAndVariables)
{
    CAMg::ipClockDownCounter c(3, 102, 1);
    EXPECT_EQ(c.Tick(1), 0);
    EXPECT_EQ(c.Tick(1), 0);
    // A count of 3 expires on the third tick, and Tick() reports it with 1. Reload() then clears
    // the expiry and sets the count back to 3.
    EXPECT_EQ(c.Tick(1), 1);
    EXPECT_EQ(c.myPhase, 1);
    c.Reload();
    EXPECT_EQ(c.IsExpired(), 0);
    EXPECT_EQ(c.myCount, 3);

    CAMg cam("c");
    cam.SetIntVariable("clockb_systemClock_divisor", 4);
    cam.SetIntVariable("clockb_masterClock_divisor", 8);
    cam.SetIntVariable("clocka_masterClock_divisor", 8);
    cam.SetIntVariable("CLOCKA:", 0);
    cam.SetIntVariable("CLOCKB:", 0);
    ASSERT_TRUE(cam.CreateClockCounters());
    ASSERT_EQ(cam.GetClockCounters().size(), 2u);
    // Clock A has just a master clock divisor and gets 8; clock B has both and gets its system
    // clock divisor, 4.
    EXPECT_EQ(cam.GetClockCounters()[0].myReload, 8);
    EXPECT_EQ(cam.GetClockCounters()[1].myReload, 4);
    EXPECT_EQ(cam.ClockHasCounter(2), 0);
    cam.TickClockCounters();
    EXPECT_EQ(cam.GetClockCounters()[0].IsExpired(), 1);
    EXPECT_EQ(cam.GetClockCounters()[1].IsExpired(), 1);
    // A single tick has expired both counters, so both are reloaded here, the second one to 4.
    cam.ReloadExpiredClockCounters();
    cam.ScaleClockCounters(2);
    EXPECT_EQ(cam.GetClockCounters()[1].myReload, 8);
    // Scaling by 2 doubles the reload value from 4 to 8 but leaves the running count at 4, so the
    // longer period starts with the next reload.
    EXPECT_EQ(cam.GetClockCounters()[1].myCount, 4);

    double d = 1.5;
    cam.SetDoubleVariable("x", 2.0);
    int i = 7;
    // x is stored as a double, and asking for it as an int fails without a conversion and leaves
    // the caller's 7 alone.
    EXPECT_FALSE(cam.GetIntVariable("x", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(cam.GetDoubleVariable("x", d));
    EXPECT_EQ(cam.GetChipClockAssignment("e"), -1);
    EXPECT_EQ(cam.GetClockFrequency(106), 100.0);
    EXPECT_EQ(CAMg::GetClockTokenName(104), "CLOCKC");
    EXPECT_EQ(CAMg::GetClockTokenName(1), "");
    // The result runs against the flag: a CAM on which nothing has set it answers true, and one
    // with the flag at 1 answers false.
    EXPECT_TRUE(cam.TakeCommitDialogAtOnce());
    cam.myCommitDialogAtOnce = 1;
    EXPECT_FALSE(cam.TakeCommitDialogAtOnce());
}

TEST(CAMgClocks, HitTestMargin)
{
    CAMg cam("c");
    cam.SetBoundingRect(RECT{0, 0, 200, 100});
    EXPECT_FALSE(cam.ContainsPoint(1, 50)); // on the 1 % margin
    // 1 % of the width of 200 is 2. The left limit belongs to the CAM and the right one, 200 - 2 =
    // 198, does not.
    EXPECT_TRUE(cam.ContainsPoint(2, 50));
    EXPECT_FALSE(cam.ContainsPoint(198, 50));
    EXPECT_EQ(cam.HitTest(100, 50), &cam);
}
