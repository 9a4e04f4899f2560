// Reading CAM definition files: the fixtures, the edge cases of the header and body, broken files.
#include "CAMgTestSupport.h"

#include "cam/DialogItemList.h"
#include "cam/LineDrawing.h"
#include "cam/McuProgrammable.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuCode.h"
#include "platform/Folders.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes text to a file of the temporary folder and loads it into a new CAM.
struct TempCam
{
    // Declared before cam, so it is destroyed after it: the folder and its file stay on disk as
    // long as the CAM exists. Two TempCams alive together therefore have different paths even when
    // they share a file name.
    QTemporaryDir dir;
    std::string path;
    CamPtr cam;
    int result = 0;
    // The load runs in the constructor and leaves its outcome in result: 0 when the file was
    // taken, -1 when it was refused. A refused load still leaves a CAM behind, which tests ask for
    // its error text.
    explicit TempCam(const std::string& text, const std::string& name = "case.cam")
    {
        path = dir.path().toStdString() + "/" + name;
        writeFileText(path, text);
        cam = loadCam(path, result);
    }
};

// standard.cam with a line of this run's own after the keyword line of each section a read keeps, so
// that the first read of a test reads its sections afresh.
std::string ownStandard()
{
    // The counter tells apart calls within one process and the process id tells apart test
    // processes, so two calls do not give the same tag. The tag is a comment line, so it changes
    // the section's lines without changing what they mean.
    static int runs = 0;
    const std::string tag = "// run " + std::to_string(getpid()) + "-" + std::to_string(++runs) + "\n";
    std::string text = readFileText(camFixturePath("standard.cam"));
    // The line break in front of each keyword makes the search match a whole line: "\nSYMBOL:\n"
    // does not match inside "ENDSYMBOL:". A section keyword on the very first line of the file
    // would not be found.
    for (const std::string keyword : {"\nSYMBOL:\n", "\nDIALOGEQUATIONS:\n", "\nSIMEQUATIONS:\n", "\nCCODE:\n",
                                      "\nCIRCUIT:\n", "\nDIALOGITEMS:\n", "\nNOTES:\n", "\nIP_REVISION_HISTORY:\n"}) {
        // Finds the first occurrence, so a section that appeared twice in the fixture would get
        // the tag in its first block alone.
        const size_t at = text.find(keyword);
        // EXPECT reports a missing keyword but goes on, so the insert needs its own guard: npos
        // plus the keyword's length wraps round, for "\nSYMBOL:\n" to 8, and the tag would land
        // inside the first line of the text.
        EXPECT_NE(at, std::string::npos) << keyword;
        if (at != std::string::npos)
            text.insert(at + keyword.size(), tag);
    }
    return text;
}

// What the CAM would save of its definition and its variables, without its file's name and folder.
std::string recordOf(CAMg& cam)
{
    // The definition and both variable collections go into one list of lines, so comparing two
    // strings covers them together. Leaving out the file's name and folder is what lets CAMs
    // loaded from different temporary files compare equal.
    std::vector<std::string> lines;
    cam.WriteDefinitionText(lines, {}, {});
    cam.GetGenericVariables().WriteToStringArray(lines, "generic");
    cam.GetSimVariables().WriteToStringArray(lines, "simulation");
    return joinLines(lines);
}

// The parts of the kept sections, as text.
std::string symbolOf(CAMg& cam)
{
    // The name goes in front of the lines of each part, so a part with the right content under a
    // wrong name, or parts in another order, also makes the comparison fail.
    std::string s;
    for (const auto& b : cam.GetBitmaps()) {
        std::vector<std::string> lines;
        b->WriteToStringArray(lines);
        s += b->GetName() + "\n" + joinLines(lines);
    }
    for (const auto& d : cam.GetLineDrawings()) {
        std::vector<std::string> lines;
        d->WriteToStringArray(lines);
        s += d->GetName() + "\n" + joinLines(lines);
    }
    return s;
}

// The code model written back as text. Tests compare it before and after a change, and between
// CAMs, to see whether two models hold the same code.
std::string codeOf(CAMg& cam)
{
    std::vector<std::string> lines;
    cam.GetMcuProgrammable().Write(lines);
    return joinLines(lines);
}

const char* const kHeader =
    "VMVERSION: 2.2.0\nMODULE:\nMODULE_NAME: Test\nMODULE_ID: T1\nMODULE_VERSION: 1.0.0\n"
    "CHIPVERSION: KP310R06\n";

} // namespace

TEST(CAMgRead, NewCamDefaults)
{
    CAMg cam("c");
    EXPECT_EQ(cam.GetModuleType(), "STANDARD");
    // Clocks 0 to 3 start at one megahertz. The comparison is exact, which is sound because
    // 1000000.0 has an exact representation as a double.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cam.GetClockFrequencyHz(c), 1000000.0);
    EXPECT_TRUE(cam.GetDesignRuleStatus());
    EXPECT_FALSE(cam.IsApproved());
    EXPECT_EQ(cam.GetApprovalText(), "This is NOT an Quorlex Approved CAM");
    EXPECT_EQ(cam.GetObjectType(), 6);
}

// Walks through one fixture that has all the kinds of section, and checks what the read made of
// them. The size checks are assertions because the lines after them index into the lists.
TEST(CAMgRead, StandardFixtureFillsEverySection)
{
    QuietMessages quiet;
    int r = 0;
    CamPtr cam = loadCam(camFixturePath("standard.cam"), r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    // A result of 0 alone does not show that the read was quiet, so the collected error text must
    // be empty too.
    EXPECT_EQ(cam->GetAndClearLoadErrors(), "");
    // The trailing blank is part of the expected name: the name is rebuilt from its words with a
    // blank after each one. The chip version below ends in two blanks for the same two-word kind
    // of line. Code that compares these strings has to allow for it.
    EXPECT_EQ(cam->GetModuleName(), "Inverting Gain Stage ");
    EXPECT_EQ(cam->GetModuleId(), "GainInv");
    EXPECT_EQ(cam->GetModuleVersion(), "1.2.0");
    EXPECT_EQ(cam->GetChipVersion(), "KP310R06 KP410R06  ");
    EXPECT_EQ(cam->GetRequiredProgramVersion(), "2.2.0");
    EXPECT_EQ(cam->GetModuleType(), "STANDARD");
    EXPECT_EQ(cam->GetSimStepMode(), 1);

    // Notes: leading empty lines dropped, an inner empty line kept; file order.
    ASSERT_EQ(cam->GetNotes().size(), 2u);
    EXPECT_EQ(cam->GetNotes()[0]->myName, "General");
    std::vector<std::string> general = {"An inverting gain stage.\n", "\n",
                                        "The gain is set by the capacitor ratio.\n"};
    EXPECT_EQ(cam->GetNotes()[0]->myLines, general);
    // The current note is chosen by setting its name directly. The stored lines above keep their
    // line ends, whereas the text fetched here is expected without one at its end.
    cam->myCurrentNotesName = "Usage";
    EXPECT_EQ(cam->GetCurrentNoteText(), "Connect the input to a voltage source.");

    // Revision entries newest first.
    ASSERT_EQ(cam->GetRevisionHistory().size(), 3u);
    EXPECT_EQ(cam->GetRevisionHistory()[0]->myVersion, "1.2.0");
    EXPECT_EQ(cam->GetRevisionHistory()[1]->myVersion, "1.1.0");
    EXPECT_EQ(cam->GetRevisionHistory()[2]->myVersion, "1.0.0");

    ASSERT_EQ(cam->GetBitmaps().size(), 1u);
    EXPECT_EQ(cam->GetBitmaps()[0]->GetName(), "GainBitmap");
    EXPECT_EQ(cam->GetBitmaps()[0]->GetWidth(), 4);
    ASSERT_EQ(cam->GetLineDrawings().size(), 1u);
    EXPECT_EQ(cam->GetLineDrawings()[0]->GetPolyLines().size(), 2u);

    ASSERT_EQ(cam->GetNetlists().size(), 2u);
    EXPECT_EQ(cam->GetNetlists()[0]->GetName(), "main");
    EXPECT_EQ(cam->GetNetlists()[1]->GetName(), "lowpower");
    EXPECT_EQ(cam->GetNetlists()[0]->GetInputs().size(), 2u);

    // Two lists whose names differ only in case: the first in file order wins the lookup.
    ASSERT_EQ(cam->GetDialogItemLists().size(), 2u);
    // The lookup ignores case, so "MAIN" fits both lists. The two values and the three radio
    // choices checked below show which of them was taken.
    DialogItemList* list = cam->SelectDialogItemList("MAIN");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetValues().size(), 2u);
    EXPECT_EQ(list->GetRadios().front()->choices.size(), 3u);
    EXPECT_EQ(list->GetRadios().front()->choices[1].grayed, 1);
    EXPECT_EQ(cam->GetDialogItemType("mode"), 0);
    EXPECT_EQ(cam->GetDialogItemType("gain"), 3);
    EXPECT_EQ(cam->GetDialogItemType("nothing"), 8);
    EXPECT_EQ(cam->GetLookUpTableName(), "table");

    // The end keyword after code ends the block; its line is not text. A comment does not end it.
    EXPECT_EQ(cam->GetDialogEquations(), "double g = gain;\nreturn \"CIRCUIT: main\";\n");
    EXPECT_EQ(cam->GetSimEquations(), "double step(double x) { return x * gain; }\n"
                                      "// ENDSIMEQUATIONS: in a comment does not end the block\n");

    EXPECT_EQ(cam->GetMcuProgrammable().GetCodeGroupCount(), 1);
    EXPECT_EQ(cam->GetMcuCode().GetMethodState(false).GetState("Gain Control", "SetGain"), 1);

    GenericVariableCollection& sim = cam->GetSimVariables();
    // Both numbers start at 5 so that the zeros expected below must come from the getters. Had
    // they started at 0, a getter that reported success without storing a value would pass.
    int32_t i = 5;
    double d = 5;
    std::string s;
    EXPECT_TRUE(sim.GetInt("count", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(sim.GetDouble("level", d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(sim.GetString("samples", s));
    EXPECT_EQ(s, FormatCountedValueString(4, 10, -11));

    // The unknown saved-variable block was skipped.
    EXPECT_EQ(cam->GetGenericVariables().Find("x"), nullptr);
    // Zero means that no saved block failed its check during the read. The test with the corrupted
    // block sees 1 here while its load still succeeds, so this flag has to be looked at separately
    // from the result.
    EXPECT_EQ(cam->myRestoreFailed, 0);
    EXPECT_EQ(cam->GetLibraryName(), "cam"); // the definition file's folder
}

TEST(CAMgRead, IoCellAndSarFixtures)
{
    QuietMessages quiet;
    int r = 0;
    CamPtr io = loadCam(camFixturePath("iocell.cam"), r);
    ASSERT_EQ(r, 0) << io->GetErrorText();
    EXPECT_EQ(io->GetModuleType(), "IOCELL");
    EXPECT_EQ(io->GetSimStepMode(), 0);
    ASSERT_EQ(io->GetNetlists().size(), 1u);
    EXPECT_EQ(io->GetNetlists()[0]->GetInputs().size(), 1u);

    CamPtr sar = loadCam(camFixturePath("sar_lut.cam"), r);
    ASSERT_EQ(r, 0) << sar->GetErrorText();
    EXPECT_EQ(sar->GetModuleType(), "STANDARD"); // NORMAL_IN_CHIP_MODULE has STANDARD's code
    ASSERT_EQ(sar->GetDialogItemLists().size(), 1u);
    const auto& luts = sar->GetDialogItemLists()[0]->GetLookupTables();
    ASSERT_EQ(luts.size(), 2u);
    // Newest first: the LUT: read last stands in front.
    EXPECT_EQ(luts[0]->name, "gaintable");
    EXPECT_EQ(luts[1]->kind, Dialog_LookupTable::kSarLut);
    EXPECT_EQ(sar->GetLookUpTableName(), "gaintable");
    std::string data;
    EXPECT_TRUE(sar->GetStringVariable("sartable", data));
    EXPECT_EQ(data, FormatCountedValueString(16, 10, 2));
    // Clock use is answered from the current netlist. With none chosen the answer is false,
    // although the file has been read without errors.
    EXPECT_TRUE(sar->IsClockUsed(102) == false); // no current netlist yet
    // Setting the name is enough to make the netlist current; no further call is needed before
    // asking. Clock 104 is then reported as used and 103 is not, so the answer does not simply
    // turn true once a netlist is chosen.
    sar->myCurrentNetlistName = "sar";
    EXPECT_TRUE(sar->IsClockUsed(104));
    EXPECT_FALSE(sar->IsClockUsed(103));
}

TEST(CAMgRead, HeaderEdgeCases)
{
    QuietMessages quiet;
    {
        // Non-keywords in the header and between sections are passed over; sections in any order and
        // twice; the MODULE_TYPE: keyword word maps to its first table text.
        TempCam t(std::string("VMVERSION: 2.2.0\nMODULE:\nfreeword here\nMODULE_TYPE: OUTPUT_IO_CELL\n"
                              "MODULE_NAME: A  B\nMODULE_ID: X\nMODULE_VERSION: 1.0.0\n"
                              "CHIPVERSION: KP310R06 KP410R06\nrandom words\nSYMBOL:\nENDSYMBOL:\nSIMSTEP: "
                              "FROMCLOCK:\nSYMBOL:\nENDSYMBOL:\nENDMODULE:\nanything after\n"));
        EXPECT_EQ(t.result, 0) << t.cam->GetErrorText();
        EXPECT_EQ(t.cam->GetModuleType(), "IOCELL");
        // The file has two blanks between A and B. Rebuilding the name word by word shrinks them
        // to one and adds one at the end, giving "A B ".
        EXPECT_EQ(t.cam->GetModuleName(), "A B ");
        EXPECT_EQ(t.cam->GetChipVersion(), "KP310R06 KP410R06  ");
    }
    {
        // The offset 25 skips "VMVERSION: 2.2.0" with its line end, 17 characters, and "MODULE:"
        // with its own, 8 more. The rest of the header then follows the lines written here, so
        // neither of the two appears twice. A type word that the table does not know, such as
        // Custom, is kept as it stands.
        TempCam t(std::string("VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE: Custom\n") + (kHeader + 25) +
                  "ENDMODULE:\n");
        EXPECT_EQ(t.result, 0) << t.cam->GetErrorText();
        EXPECT_EQ(t.cam->GetModuleType(), "Custom");
    }
    {
        // An equal version loads; a second VMVERSION: beyond the first 499 characters is not compared.
        std::string padding;
        // Each padding line is 51 characters with its line end, so twelve make 612. With the 17
        // characters of the first line, the second VMVERSION: starts at offset 629, well past the
        // 499 that are compared.
        for (int i = 0; i < 12; ++i)
            padding += "// padding padding padding padding padding padding\n";
        // The version asked for, 2.2.7, is the one the program reports as its own in the message
        // for a newer version. Standing close together, two different versions would be refused,
        // as one of the broken files shows.
        TempCam t("VMVERSION: 2.2.7\n" + padding +
                  "VMVERSION: 1.0.0\nMODULE:\nMODULE_NAME: T\nMODULE_ID: T\n"
                  "MODULE_VERSION: 1.0.0\nCHIPVERSION: K\nENDMODULE:\n");
        EXPECT_EQ(t.result, 0) << t.cam->GetErrorText();
    }
}

TEST(CAMgRead, LongEquationLinesAreCutAt255)
{
    QuietMessages quiet;
    // Of the 300 characters the first 255 are kept and the other 45 are dropped. They do not turn
    // up as a line of their own, and the line after them is read whole. The load still counts as
    // good.
    std::string longLine(300, 'x');
    TempCam t(std::string(kHeader) + "DIALOGEQUATIONS:\n" + longLine +
              "\ny = 1;\nENDDIALOGEQUATIONS:\nENDMODULE:\n");
    ASSERT_EQ(t.result, 0) << t.cam->GetErrorText();
    EXPECT_EQ(t.cam->GetDialogEquations(), std::string(255, 'x') + "\ny = 1;\n");
}

TEST(CAMgRead, CorruptedGenericBlockLoadsButMarksTheCam)
{
    QuietMessages quiet;
    GenericVariableCollection c;
    // The block is written by the collection itself, so its form is right and the one character
    // changed afterwards is the only damage.
    c.SetInt("gain_code", 4);
    std::vector<std::string> block;
    c.WriteToStringArray(block, "CAMg_generic_variables");
    std::string text = joinLines(block);
    size_t p = text.find("gain_code 4");
    ASSERT_NE(p, std::string::npos);
    // "gain_code" has nine characters and the blank stands at index 9, so index 10 is the digit.
    // Putting 5 for 4 keeps the line's length and syntax, so the damage can show only through the
    // block's own check of its content.
    text[p + 10] = '5';
    TempCam t(std::string(kHeader) + text + "ENDMODULE:\n");
    ASSERT_EQ(t.result, 0) << t.cam->GetErrorText();
    EXPECT_EQ(t.cam->myRestoreFailed, 1);
    // Starting from 0 shows that the 5 was really read: the altered value is still taken over, and
    // the CAM is marked rather than refused.
    int v = 0;
    EXPECT_TRUE(t.cam->GetIntVariable("gain_code", v));
    EXPECT_EQ(v, 5);
}

// One file that must be refused. The text is the whole file, and expected needs to occur somewhere
// in the collected errors rather than equal them, so an entry may give just a telling part of its
// message.
struct BrokenCase
{
    const char* name;
    std::string text;
    std::string expected; // "%s" stands for the file's path
};

TEST(CAMgRead, BrokenFilesAreRefusedWithTheirMessages)
{
    QuietMessages quiet;
    // A std::string copy of the header, because h + "..." has to join text and two plain character
    // pointers cannot be added.
    const std::string h = kHeader;
    const std::vector<BrokenCase> cases = {
        {"no version", "MODULE:\nMODULE_NAME: T\nENDMODULE:\n",
         "The CAM %s does not specify a correct QuorlexDesigner2 version number. Load aborted\n"},
        {"two-part version", "VMVERSION: 2.2\nMODULE:\n",
         "The CAM %s does not specify a correct QuorlexDesigner2 version number. Load aborted\n"},
        {"two different versions", "VMVERSION: 2.2.0\nVMVERSION: 2.2.1\nMODULE:\n",
         "The CAM %s does not specify a correct QuorlexDesigner2 version number. Load aborted\n"},
        {"newer version", "VMVERSION: 9.1.0\nMODULE:\n",
         "The CAM %s requires QuorlexDesigner2 version 9.1.0 or greater. You are running with "
         "QuorlexDesigner2 "
         "version 2.2.7.\n Load aborted\n"},
        {"token before MODULE:", "VMVERSION: 2.2.0\nSYMBOL:\nMODULE:\n",
         "File %s Token SYMBOL: is illegal expected MODULE:\n"},
        {"no MODULE:", "VMVERSION: 2.2.0\n// nothing\n", "Premature end of file reached, line"},
        {"MODULE_ID: two words", "VMVERSION: 2.2.0\nMODULE:\nMODULE_ID: a b\n",
         "CAMg readloadDatafromFile %s error on line 3: MODULE_ID:\trequires one parameter\n"},
        {"MODULE_TYPE: no word", "VMVERSION: 2.2.0\nMODULE:\nMODULE_TYPE:\n",
         "CAM readloadDatafromFile %s error on line 3: MODULE_TYPE:\trequires one parameter\n"},
        {"body keyword in header", "VMVERSION: 2.2.0\nMODULE:\nMODULE_NAME: T\nSYMBOL:\n",
         "File %s Token SYMBOL: is illegal expected MODULE_ID:, MODULE_VERSION:,MODULE_NAME:, CHIPVERSION: "
         "or "
         "VMVERSION:\n"},
        {"header ends early", "VMVERSION: 2.2.0\nMODULE:\nMODULE_NAME: T\n",
         "Premature end of file reached, line 4. Expected valid CAM identifiers\n"},
        {"IPCHECKSUM: after the header", h + "IPCHECKSUM: ABC\nENDMODULE:\n",
         "File %s Token IPCHECKSUM: is illegal expected SYMBOL:, CIRCUIT:, DIALOGITEMS: or ENDMODULE:\n"},
        {"no ENDMODULE:", h + "SYMBOL:\nENDSYMBOL:\n", "Premature end of file reached, line 9. \n"},
        {"SYMBOL: with a word", h + "SYMBOL: x\n",
         "CAMg readloadDatafromFile %s error on line 7, incorrect number of arguments: SYMBOL: does not "
         "require "
         "any parameters\n"},
        {"free text in NOTES:", h + "NOTES:\nsome text\n",
         "CAMg readloadDatafromFile %s error on line 8, incorrect number of arguments: \n"},
        {"wrong entry in CIRCUIT:", h + "CIRCUIT:\nBITMAP: b\n",
         "File %s Token BITMAP: is illegal expected NETLIST: or ENDCIRCUIT:\n"},
        {"wrong entry in SYMBOL:", h + "SYMBOL:\nNETLIST: n\n",
         "File %s Token NETLIST: is illegal expected BITMAP:, LINEDRAWING: or ENDSYMBOL:\n"},
        {"unterminated note", h + "NOTES:\nNOTETEXT: n\ntext\n",
         "File %s Token  is illegal expected ENDNOTETEXT:\n"},
        {"unterminated equations", h + "SIMEQUATIONS:\nx = 1;\n",
         "File %s Token  is illegal expected ENDSIMEQUATIONS:\n"},
        {"SIMSTEP: x", h + "SIMSTEP: x\n",
         "CAMg readloadDatafromFile %s error on line 7, was expecting MINSTEP: or  FROMCLOCK:\n"},
        {"bad SIMVARIABLES: word", h + "SIMVARIABLES:\nFLOATNAME: f\nENDSIMVARIABLES:\n",
         "File %s Token FLOATNAME: is illegal expected ENDSIMVARIABLES:, INTNAME: DOUBLEARRAY: or "
         "DOUBLENAME: \n"},
        {"unterminated MCUSTATE:", h + "MCUSTATE:\n1\n", "File %s:  Expected token ENDMCUSTATE:."},
        {"unterminated saved variables", h + "SAVED_VARIABLES: library\nmyLibrary x STRING_VARIABLE:\n",
         "Premature end of file reached, line 9.  Was expecting ENDSAVED_VARIABLES:\n"},
        {"bad netlist", h + "CIRCUIT:\nNETLIST: n\nBOGUS:\n", "NETLIST: n  is not correctly formatted"},
        {"bitmap without ENDBITMAP:", h + "SYMBOL:\nBITMAP: b\nENDSYMBOL:\n", "BITMAP"},
    };
    for (const BrokenCase& c : cases) {
        TempCam t(c.text);
        // A copy, since the case is constant and the path is known only once the file has been
        // written. Entries without a placeholder are compared as they are.
        std::string expected = c.expected;
        size_t p = expected.find("%s");
        if (p != std::string::npos)
            expected.replace(p, 2, t.path);
        EXPECT_EQ(t.result, -1) << c.name;
        // Fetched once into a variable because the call also empties the collected errors; a
        // second call for the failure message would have nothing to show.
        std::string errors = t.cam->GetAndClearLoadErrors();
        EXPECT_NE(errors.find(expected), std::string::npos) << c.name << "\n got: " << errors;
    }
    int r = 0;
    CamPtr missing = loadCam("/nonexistent/folder/x.cam", r);
    EXPECT_EQ(r, -1);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The error code after it is left out of the comparison because it depends on the
    // system.
    EXPECT_EQ(missing->GetErrorText().rfind("Can't open file /nonexistent/folder/x.cam error code = ", 0),
              0u);
}

TEST(CAMgRead, ParseErrorsReachTheLoadErrorFile)
{
    QuietMessages quiet;
    QTemporaryDir programDir;
    // Declared after programDir, so it is destroyed first and the folder still exists while it is
    // being undone. It has to be in place before the log folder is asked for below.
    vemo::ScopedProgramFolder scoped(programDir.path().toStdString());
    TempCam t(std::string(kHeader) + "SIMSTEP: x\n");
    ASSERT_EQ(t.result, -1);
    std::string path = t.cam->WriteLoadErrorFile("load_error.txt");
    // The file name is appended directly, so the log folder's path must already end in a
    // separator.
    EXPECT_EQ(path, GetProgramLogFolder() + "load_error.txt");
    std::string text = readFileText(path);
    EXPECT_NE(text.find("*****ERROR on line 7: CAMg readloadDatafromFile"), std::string::npos) << text;
}

// A CAM read without a selected list takes its "default" list (names compared without case); without
// one its current list stays unselected.
TEST(CAMgRead, DefaultDialogItemListIsSelected)
{
    const std::string lists =
        "DIALOGITEMS:\nDIALOGITEMLIST: \"Main\"\nVALUE: \"gain\" \"Gain\" 2 \"0 to 9\"\n"
        "ENDDIALOGITEMLIST:\nENDDIALOGITEMS:\n";
    const std::string defaults = "DIALOGITEMS:\nDIALOGITEMLIST: \"Default\"\nVALUE: \"gain\" \"Gain\" 5 "
                                 "\"0 to 9\"\nENDDIALOGITEMLIST:\nENDDIALOGITEMS:\n";
    // The default list comes second in the file, in a DIALOGITEMS: section of its own. Its being
    // selected shows that the name decides and not the position. The list is called "Default"
    // here, with a capital, and the current name keeps that spelling.
    TempCam both(std::string(kHeader) + lists + defaults + "ENDMODULE:\n");
    ASSERT_EQ(both.result, 0) << both.cam->GetErrorText();
    EXPECT_EQ(both.cam->GetCurrentDialogItemList().GetName(), "Default");
    EXPECT_EQ(both.cam->myCurrentDialogName, "Default");

    TempCam mainOnly(std::string(kHeader) + lists + "ENDMODULE:\n");
    ASSERT_EQ(mainOnly.result, 0) << mainOnly.cam->GetErrorText();
    // The current list can be asked for even when nothing was selected; it then carries the
    // reserved name, while the CAM's own current name stays empty. Code that wants to know whether
    // a list is selected can rely on either sign.
    EXPECT_EQ(mainOnly.cam->GetCurrentDialogItemList().GetName(), kUnselectedDialogListName);
    EXPECT_EQ(mainOnly.cam->myCurrentDialogName, "");
}

TEST(CAMgRead, SimStepChoices)
{
    QuietMessages quiet;
    // The word is accepted without its colon here and with it in the next file. Mode 1 stands for
    // MINSTEP and 0 for FROMCLOCK.
    TempCam a(std::string(kHeader) + "SIMSTEP: MINSTEP\nENDMODULE:\n");
    EXPECT_EQ(a.cam->GetSimStepMode(), 1);
    // With two SIMSTEP: lines the later one counts, so the mode is 0 and not the 1 that the first
    // line asks for.
    TempCam b(std::string(kHeader) + "SIMSTEP: MINSTEP:\nSIMSTEP: FROMCLOCK:\nENDMODULE:\n");
    EXPECT_EQ(b.cam->GetSimStepMode(), 0);
}

TEST(CAMgRead, LibraryNameComesFromTheDefinitionFolder)
{
    CAMg cam("c");
    // Backslashes separate folders here whatever system the test runs on. The name is that of the
    // last folder, Filters, and not of Libraries above it.
    cam.SetDefinitionPath("C:\\Program\\Libraries\\Filters\\biquad.cam");
    EXPECT_EQ(cam.GetLibraryName(), "Filters");
    // The separator passed in follows the library name. Nothing comes after it because no file has
    // been read that could have given this CAM a module id.
    EXPECT_EQ(cam.GetLibraryQualifiedId('_'), "Filters_");
    CAMg plain("d");
    plain.SetDefinitionPath("biquad.cam");
    // A path without a folder gives an empty name, not the file's name.
    EXPECT_EQ(plain.GetLibraryName(), "");
}

// The same section lines read again, further down another file, give what the first read gave, and
// leave the reader where the first read left it: every later section is read as before.
TEST(CAMgRead, SectionsReadAgainGiveWhatTheFirstReadGave)
{
    QuietMessages quiet;
    const std::string text = ownStandard();
    TempCam first(text);
    ASSERT_EQ(first.result, 0) << first.cam->GetErrorText();
    // The three comment lines move the sections down by three and the file has another name, so
    // the section lines are the same while their place is not. Anything remembered by line number
    // or by file would show up below.
    TempCam again("// one\n// two\n// three\n" + text, "again.cam");
    ASSERT_EQ(again.result, 0) << again.cam->GetErrorText();
    EXPECT_EQ(again.cam->GetAndClearLoadErrors(), "");
    // The reader keeps its own list of errors, separate from the text checked just above, so both
    // have to be empty.
    EXPECT_EQ(again.cam->GetLineReader().GetErrors().size(), 0u);
    EXPECT_EQ(recordOf(*again.cam), recordOf(*first.cam));
    EXPECT_EQ(symbolOf(*again.cam), symbolOf(*first.cam));
    EXPECT_EQ(codeOf(*again.cam), codeOf(*first.cam));
    EXPECT_EQ(again.cam->GetDialogEquations(), first.cam->GetDialogEquations());
    EXPECT_EQ(again.cam->GetSimEquations(), first.cam->GetSimEquations());
    ASSERT_EQ(again.cam->GetLineDrawings().size(), 1u);
    // The combined drawing is built from the symbols named here. Setting the name directly does
    // not tell the CAM about the change, so the invalidation must follow before the drawing is
    // asked for.
    again.cam->myCurrentSymbolNames = again.cam->GetLineDrawings()[0]->GetName();
    again.cam->InvalidateCurrentSymbol();
    ASSERT_NE(again.cam->GetCombinedLineDrawing(), nullptr);
    // The combined drawing belongs to the CAM that asked for it, although the drawings it is made
    // from may be shared and then have no owner. The cast gives the address of the CamHost base,
    // which is what the owner pointer holds.
    EXPECT_EQ(again.cam->GetCombinedLineDrawing()->GetOwner(), static_cast<vemo::CamHost*>(again.cam.get()));
    EXPECT_EQ(again.cam->GetMcuCode().GetMethodState(false).GetState("Gain Control", "SetGain"), 1);
}

// A section whose lines differ from a kept read's in a late line only is read for itself.
TEST(CAMgRead, SectionDifferingInALateLineIsReadForItself)
{
    QuietMessages quiet;
    const std::string text = ownStandard();
    // This read has to come first: it leaves the sections behind against which the changed files
    // are then compared. It also supplies the expected record for the rest of each file.
    TempCam first(text);
    ASSERT_EQ(first.result, 0) << first.cam->GetErrorText();
    // The file's line changed from, to; the part that shows it; the change as the part writes it.
    struct Case
    {
        const char* name;
        std::string from, to;
        // Gives the text in which the change must show, since the pixels, the equations and the
        // code are fetched in different ways.
        std::function<std::string(CAMg&)> part;
        // The written form can differ from the file's form. The changed bitmap row is matched with
        // its line end in the file but without it in the output, and the drawing's text is written
        // with a blank after the closing quote.
        std::string writtenFrom, writtenTo;
    } cases[] = {
        {"bitmap pixels", "0102030405060708\n", "0807060504030201\n", symbolOf, "0102030405060708",
         "0807060504030201"},
        {"line drawing", "TEXT: \"RGB(1,2,3)\" 5 6 1.5 \"Gain\"", "TEXT: \"RGB(1,2,3)\" 5 6 1.5 \"Loss\"",
         symbolOf, "\"Gain\" \n", "\"Loss\" \n"},
        {"dialog equations", "return \"CIRCUIT: main\";", "return \"CIRCUIT: lowpower\";",
         [](CAMg& c) { return c.GetDialogEquations(); }, "CIRCUIT: main", "CIRCUIT: lowpower"},
        {"simulation equations", "// ENDSIMEQUATIONS: in a comment does not end the block",
         "double later = 1;", [](CAMg& c) { return c.GetSimEquations(); },
         "// ENDSIMEQUATIONS: in a comment does not end the block", "double later = 1;"},
        {"code", "Sets the gain.", "Sets the gain twice.", codeOf, "Sets the gain.", "Sets the gain twice."},
        {"netlist", "opamp OA out1 in1", "opamp OB out1 in1", recordOf, "opamp OA out1 in1", "opamp OB out1 in1"},
        {"dialog items", "\"mode\" \"Mode\"", "\"mode\" \"Way\"", recordOf, "\"mode\" \"Mode\"",
         "\"mode\" \"Way\""},
        {"notes", "to a voltage source.", "to a current source.", recordOf, "voltage source", "current source"},
        {"revision history", "Fixed the clock ratio.", "Mended the clock ratio.", recordOf, "Fixed the clock",
         "Mended the clock"},
    };
    for (const Case& c : cases) {
        // The new text must be missing from the first CAM's part. Otherwise finding it in the
        // changed CAM would prove nothing.
        EXPECT_EQ(c.part(*first.cam).find(c.writtenTo), std::string::npos) << c.name;
        TempCam changed(replaced(text, c.from, c.to), "changed.cam");
        ASSERT_EQ(changed.result, 0) << c.name << changed.cam->GetErrorText();
        EXPECT_NE(c.part(*changed.cam).find(c.writtenTo), std::string::npos)
            << c.name << c.part(*changed.cam);
        // Everything else is as the first read gave it.
        EXPECT_EQ(replaced(recordOf(*changed.cam), c.writtenTo, c.writtenFrom), recordOf(*first.cam))
            << c.name;
    }
}

// A damaged section is never kept: read again it is refused again, its errors on its own lines and
// in its own file, as a first read reports them.
TEST(CAMgRead, DamagedSectionIsRefusedEveryTime)
{
    QuietMessages quiet;
    const std::string text = ownStandard();
    struct Case
    {
        const char* name;
        // The bitmap row loses one of its 16 digits. The long symbol line is a mere comment of 253
        // characters, and yet it stops the load. In the last case the end keyword's line is taken
        // out while the line break before it stays, so the equations run on into what follows.
        std::string from, to;
    } cases[] = {
        {"odd bitmap digit", "0102030405060708\n", "010203040506070\n"},
        {"long symbol line", "LINEDRAWING: \"body\"\n",
         "// " + std::string(250, 'x') + "\nLINEDRAWING: \"body\"\n"},
        {"code keyword", "FUNCTIONS:\nFUNCTION:", "FUNCTIONS:\nBOGUS:\nFUNCTION:"},
        {"unterminated equations", "\nENDSIMEQUATIONS:\n", "\n"},
    };
    for (const Case& c : cases) {
        const std::string damaged = replaced(text, c.from, c.to);
        TempCam first(damaged);
        EXPECT_EQ(first.result, -1) << c.name;
        const auto firstErrors = first.cam->GetLineReader().GetErrors();
        // Without at least one error the line comparison below would run over nothing and pass.
        ASSERT_FALSE(firstErrors.empty()) << c.name;
        EXPECT_NE(first.cam->GetErrorText().find(first.path), std::string::npos) << c.name;
        // Two rounds, because the first repeat could itself leave something behind that the second
        // would then pick up.
        for (int round = 0; round < 2; ++round) {
            // The two comment lines in front move the damage down by two, so an error reported
            // from remembered lines would carry the old number.
            TempCam again("// one\n// two\n" + damaged, "again.cam");
            EXPECT_EQ(again.result, -1) << c.name;
            const auto errors = again.cam->GetLineReader().GetErrors();
            ASSERT_EQ(errors.size(), firstErrors.size()) << c.name;
            for (size_t i = 0; i < errors.size(); ++i)
                EXPECT_EQ(errors[i].lineNumber, firstErrors[i].lineNumber + 2)
                    << c.name << " " << errors[i].text;
            const std::string message = again.cam->GetErrorText();
            EXPECT_NE(message.find(again.path), std::string::npos) << c.name << message;
            // Both temporary folders exist at this point, so the two paths differ and finding the
            // first one would mean that a message was carried over.
            EXPECT_EQ(message.find(first.path), std::string::npos) << c.name << message;
        }
    }
    // The undamaged lines read afterwards are read as they are.
    TempCam good(text);
    ASSERT_EQ(good.result, 0) << good.cam->GetErrorText();
    // This text shares most of its lines with the damaged files read before it. Its simulation
    // equations must nevertheless come out whole, and the load must succeed.
    EXPECT_NE(good.cam->GetSimEquations().find("return x * gain;"), std::string::npos);
}

// A section taken from an earlier read gives the same parts, one copy for every CAM read from the same
// lines, which refers to none of them; the dialog items in use and the code model stay each CAM's own:
// changing one CAM's value or code changes neither another CAM read from the same lines nor one read
// after the change.
TEST(CAMgRead, SectionTakenFromAnEarlierReadIsSharedAndTheCodeIsOwn)
{
    QuietMessages quiet;
    const std::string text = ownStandard();
    TempCam a(text);
    ASSERT_EQ(a.result, 0) << a.cam->GetErrorText();
    TempCam b(text, "b.cam");
    ASSERT_EQ(b.result, 0) << b.cam->GetErrorText();
    // Compares the addresses of the parts and not their content: equal copies would fail. Empty
    // lists are refused because they would pass without comparing anything, and the sizes are
    // compared first so that the index is valid in both.
    const auto same = [](const auto& x, const auto& y, const char* what) {
        ASSERT_FALSE(x.empty()) << what;
        ASSERT_EQ(x.size(), y.size()) << what;
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(x[i].get(), y[i].get()) << what << " " << i;
    };
    same(a.cam->GetBitmaps(), b.cam->GetBitmaps(), "bitmaps");
    same(a.cam->GetLineDrawings(), b.cam->GetLineDrawings(), "line drawings");
    same(a.cam->GetNetlists(), b.cam->GetNetlists(), "netlists");
    same(a.cam->GetDialogItemLists(), b.cam->GetDialogItemLists(), "dialog item lists");
    same(a.cam->GetNotes(), b.cam->GetNotes(), "notes");
    // A shared part serves several CAMs and so points back to none of them. Storing a CAM in it
    // would tie the others to that CAM and its lifetime.
    EXPECT_EQ(a.cam->GetLineDrawings()[0]->GetOwner(), nullptr);
    EXPECT_EQ(a.cam->GetDialogItemLists()[0]->GetCam(), nullptr);
    // The current list is the CAM's own, so it can point back to its CAM, unlike the shared lists
    // that it comes from.
    EXPECT_EQ(a.cam->GetCurrentDialogItemList().GetCam(), static_cast<vemo::CamHost*>(a.cam.get()));
    EXPECT_EQ(b.cam->GetCurrentDialogItemList().GetCam(), static_cast<vemo::CamHost*>(b.cam.get()));
    // The picture of a bitmap is made once for both.
    EXPECT_EQ(a.cam->GetBitmaps()[0]->ToImage().constBits(), b.cam->GetBitmaps()[0]->ToImage().constBits());

    // A value set in one CAM's dialog items is its own: the other's items and record stay as they were.
    DialogItemList* mine = a.cam->SelectDialogItemList("Main");
    DialogItemList* other = b.cam->SelectDialogItemList("Main");
    ASSERT_TRUE(mine && other);
    ASSERT_FALSE(other->GetValues().empty());
    // Taken before the change so that the comparison below shows any effect on the other CAM's
    // saved definition, not just on the one value.
    const std::string otherRecord = recordOf(*b.cam);
    const double otherValue = other->GetValues().front()->value;
    // Adding 1 makes sure that the new value differs from the old one, whatever the fixture holds.
    // SetValue returns 0 on success, and without that success the checks below would be empty.
    ASSERT_EQ(mine->SetValue(other->GetValues().front()->name, otherValue + 1), 0);
    EXPECT_EQ(other->GetValues().front()->value, otherValue);
    // Selecting the list again takes it afresh, so a change that had reached the shared list, and
    // not just the copy in use, would show here.
    EXPECT_EQ(b.cam->SelectDialogItemList("Main")->GetValues().front()->value, otherValue);
    EXPECT_EQ(recordOf(*b.cam), otherRecord);

    // Kept as text before the model is changed; it is the state that the other CAMs must still
    // have afterwards.
    const std::string code = codeOf(*a.cam);
    cStdioFileArray more;
    // The lines start below the CCODE: keyword, as the model's parser expects them, and end with
    // the section's own end keyword.
    const std::vector<std::string> group = textLines("CODEGROUP: \"Other\"\nENDCODEGROUP:\nENDCCODE:\n");
    more.LoadFromStringArray("more", group, 1, static_cast<int>(group.size()) + 1);
    ip_parse parser(KeywordTable, " \t");
    ASSERT_TRUE(a.cam->GetMcuProgrammable().Parse(more, parser));
    // Makes sure that the parse really changed this model. If it had not, the equal code of the
    // other two CAMs would say nothing about sharing.
    EXPECT_NE(codeOf(*a.cam), code);

    TempCam c(text, "c.cam");
    ASSERT_EQ(c.result, 0) << c.cam->GetErrorText();
    // The second CAM was read before the change and the third after it, so both directions are
    // covered: a model already handed out and one made later from the same lines.
    for (CAMg* other : {b.cam.get(), c.cam.get()})
        EXPECT_EQ(codeOf(*other), code);
}

// Where an equation block ends: at the first word that is its end keyword, wherever it stands on its
// line, quoted or not; not inside a comment nor joined to other text. The block's text runs from the
// line of its first word to the line before the end keyword's.
TEST(CAMgRead, EquationBlockEndsAtItsEndKeywordWord)
{
    QuietMessages quiet;
    struct Case
    {
        const char* name;
        // The body stands directly below the SIMEQUATIONS: line. In the case "after code" the line
        // "b = 2; ENDSIMEQUATIONS:" is dropped whole, so b = 2; is lost as well, and c = 3; is
        // passed over as loose text between sections. Inside parentheses the keyword does not end
        // the block even with blanks around it, while an empty quoted word before it changes
        // nothing.
        std::string body, expected;
    } cases[] = {
        {"own line", "a = 1;\nb = 2;\nENDSIMEQUATIONS:\n", "a = 1;\nb = 2;\n"},
        {"after code", "a = 1;\nb = 2; ENDSIMEQUATIONS:\nc = 3;\n", "a = 1;\n"},
        {"tabs", "a = 1;\n\tENDSIMEQUATIONS:\t\n", "a = 1;\n"},
        {"in a comment", "a = 1; // ENDSIMEQUATIONS:\nENDSIMEQUATIONS:\n", "a = 1; // ENDSIMEQUATIONS:\n"},
        {"quoted", "a = 1;\ns = \"ENDSIMEQUATIONS:\"; b = 2;\n", "a = 1;\n"},
        {"after an empty quoted word", "a = 1;\n\"\" ENDSIMEQUATIONS:\n", "a = 1;\n"},
        {"joined to text", "a = xENDSIMEQUATIONS:;\nb = ENDSIMEQUATIONS:x;\nENDSIMEQUATIONS:\n",
         "a = xENDSIMEQUATIONS:;\nb = ENDSIMEQUATIONS:x;\n"},
        {"in parentheses", "f( ENDSIMEQUATIONS: );\ng(ENDSIM EQUATIONS:);\nENDSIMEQUATIONS:\n",
         "f( ENDSIMEQUATIONS: );\ng(ENDSIM EQUATIONS:);\n"},
        {"after blank and comment lines", "\n// note\n   \nb = 2;\nENDSIMEQUATIONS:\n", "b = 2;\n"},
        {"other end keyword", "a = 1;\nENDDIALOGEQUATIONS:\nENDSIMEQUATIONS:\n", "a = 1;\nENDDIALOGEQUATIONS:\n"},
        {"nothing", "ENDSIMEQUATIONS:\n", ""},
    };
    for (const Case& c : cases) {
        // A second equation section follows the body. It can be read correctly only if the reader
        // stopped exactly where the first block ended, which the check at the end of the loop
        // relies on.
        TempCam t(std::string(kHeader) + "SIMEQUATIONS:\n" + c.body + "DIALOGEQUATIONS:\nd = 1;\n"
                  "ENDDIALOGEQUATIONS:\nENDMODULE:\n");
        ASSERT_EQ(t.result, 0) << c.name << t.cam->GetErrorText();
        // The expected text leaves out blank and comment lines before the first word of code but
        // keeps the comment lines and other end keywords that come later. A block with nothing in
        // it gives an empty text and no error.
        EXPECT_EQ(t.cam->GetSimEquations(), c.expected) << c.name;
        // The reader went on after the end keyword's line.
        EXPECT_EQ(t.cam->GetDialogEquations(), "d = 1;\n") << c.name;
    }
}
