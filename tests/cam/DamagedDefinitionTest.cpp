// Definitions and records from damaged or foreign files: library names from either path separator,
// contact places outside the sheet, and the CAM records that must load again after a save.
#include "CAMgTestSupport.h"

#include "cam/Netlist.h"
#include "foundation/core/GenericVariable.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

std::string standardText()
{
    return readFileText(camFixturePath("standard.cam"));
}

// The value of the "library" block's myLibrary in a saved record.
std::string savedLibrary(CAMg& cam)
{
    for (const std::string& l : designLines(cam))
        if (l.rfind("myLibrary", 0) == 0)
            return l;
    return "";
}

} // namespace

TEST(DamagedDefinition, LibraryIsTheDefinitionFolderWithEitherSeparator)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* lib : {"Filters", "Gains"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/Libs/" + lib)));
    writeFileText(root + "/Libs/Filters/gain.cam", standardText());
    writeFileText(root + "/Libs/Gains/gain.cam", standardText());

    int r = 0;
    CamPtr filters = loadCam(root + "/Libs/Filters/gain.cam", r);
    ASSERT_EQ(r, 0) << filters->GetErrorText();
    EXPECT_EQ(filters->GetLibraryName(), "Filters");
    EXPECT_NE(savedLibrary(*filters).find("\"Filters\""), std::string::npos) << savedLibrary(*filters);
    // One MODULE_ID in two libraries gives two qualified ids.
    CamPtr gains = loadCam(root + "/Libs/Gains/gain.cam", r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(gains->GetLibraryQualifiedId('_'), "Gains_GainInv");
    EXPECT_NE(filters->GetLibraryQualifiedId('_'), gains->GetLibraryQualifiedId('_'));

    struct Case
    {
        const char* path;
        const char* library;
    } cases[] = {
        {"C:\\Libs\\Filters\\gain.cam", "Filters"},
        {"Libs/Mixed\\gain.cam", "Mixed"},
        {"Filters/gain.cam", "Filters"},
        {"gain.cam", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        CAMg cam("cam");
        cam.SetDefinitionPath(k.path);
        EXPECT_EQ(cam.GetLibraryName(), k.library);
    }
}

TEST(DamagedDefinition, SavedWithAnEmptyLibraryLoadsAsBefore)
{
    QuietMessages quiet;
    int r = 0;
    CamPtr cam = loadCam(camFixturePath("standard.cam"), r);
    ASSERT_EQ(r, 0);
    std::vector<std::string> lines = designLines(*cam);
    for (std::string& l : lines)
        if (l.rfind("myLibrary", 0) == 0)
            l = "myLibrary \"\" STRING_VARIABLE:\n";
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(lines, index));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    EXPECT_EQ(back->GetModuleId(), "GainInv");
}

TEST(DamagedDefinition, ContactPlaceOutsideTheSheetIsRefusedWithItsLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string cases[] = {"INPUT: in1 1 0 left 1e308 10", "OUTPUT: out1 0 1 right 50 -1e308",
                                 "INPUT: in1 1 0 left nan 10", "INPUT: in1 1 0 left 0 inf"};
    const std::string original[] = {"INPUT: in1 1 0 left 0 10", "OUTPUT: out1 0 1 right 50 10",
                                    "INPUT: in1 1 0 left 0 10", "INPUT: in1 1 0 left 0 10"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        const std::string path = dir.path().toStdString() + "/far.cam";
        writeFileText(path, replaced(standardText(), original[i], cases[i]));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        EXPECT_NE(cam->GetErrorText().find("outside the sheet"), std::string::npos) << cam->GetErrorText();
        EXPECT_NE(cam->GetErrorText().find("line"), std::string::npos) << cam->GetErrorText();
    }
}

namespace {

// The errors of the standard definition written to path with one text of it replaced, which its reader
// must refuse.
std::string refusalOfEdited(const std::string& path, const std::string& original, const std::string& edited)
{
    writeFileText(path, replaced(standardText(), original, edited));
    int r = 0;
    CamPtr cam = loadCam(path, r);
    EXPECT_NE(r, 0);
    return cam->GetErrorText();
}

// A text of the standard definition, what replaces it, and the line the refusal names.
struct EditedLine
{
    const char* original;
    std::string edited;
    int line;
};

} // namespace

// A carriage return inside a contact line of a plain definition file would end the written line at a
// lone quote where it is read again: refused with its line.
TEST(DamagedDefinition, CarriageReturnInAContactLineIsRefusedWithItsLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/cr.cam";
    const EditedLine cases[] = {
        {"OUTPUT: out1 0 1 right 50 10", "OUTPUT: \r out1 0 1 right 50 10", 90},
        {"INPUT: in2 0 1 left 0 20", "INPUT: in2\r2 0 1 left 0 20", 89},
        {"CLOCKB:", "CLOCKB:\nNULL_INPUT: \r ", 88},
    };
    for (const EditedLine& k : cases) {
        SCOPED_TRACE(k.edited);
        const std::string errors = refusalOfEdited(path, k.original, k.edited);
        // The line is refused before its words are read: no line of a record holds a carriage return.
        EXPECT_NE(
            errors.find("line " + std::to_string(k.line) + ": the line holds the control character 0x0D"),
            std::string::npos)
            << errors;
    }
}

// A header value whose written line the reader could not take back is refused when the definition is
// read, with its line; one that fits comes back the same after a save.
TEST(DamagedDefinition, HeaderTooLongToWriteBackIsRefusedAtRead)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/long.cam";
    const EditedLine cases[] = {
        {"MODULE_VERSION: 1.2.0", "MODULE_VERSION: " + std::string(182, '7'), 10},
        {"MODULE_ID: GainInv", "MODULE_ID: " + std::string(190, 'G'), 9},
        {"CHIPVERSION: KP310R06 KP410R06", "CHIPVERSION: KP310R06 " + std::string(175, 'K'), 11},
        {"MODULE_NAME: Inverting Gain Stage", "MODULE_NAME: " + std::string(185, 'N'), 8},
    };
    for (const EditedLine& k : cases) {
        SCOPED_TRACE(k.original);
        const std::string errors = refusalOfEdited(path, k.original, k.edited);
        EXPECT_NE(errors.find("error on line " + std::to_string(k.line) + ":"), std::string::npos) << errors;
        EXPECT_NE(errors.find("longer than a definition line can hold"), std::string::npos);
    }
    // Just within the limit: saved and read back the same.
    writeFileText(
        path, replaced(standardText(), "MODULE_VERSION: 1.2.0", "MODULE_VERSION: " + std::string(150, '7')));
    int r = 0;
    CamPtr cam = loadCam(path, r);
    ASSERT_EQ(r, 0) << cam->GetErrorText();
    std::vector<std::string> lines = designLines(*cam);
    int index = 0;
    CamPtr back(GetFirstCAMaFromStringArray(lines, index));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->myDefinitionLoaded, 0) << back->GetErrorText();
    EXPECT_EQ(back->GetModuleVersion(), std::string(150, '7'));
}

namespace {

// What a CAM's netlists hold, lists sorted (a reload reverses them): name, clocks, cells' texts.
std::vector<std::string> netlistContent(const CAMg& cam)
{
    std::vector<std::string> out;
    for (const auto& n : cam.GetNetlists()) {
        std::string clocks;
        for (int t : n->GetClockTokens())
            clocks += std::to_string(t) + " ";
        out.push_back(n->GetName() + ": " + clocks);
        for (const auto& c : n->GetCells())
            out.push_back(n->GetName() + " cell: " + c->GetText());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Every line of a definition longer than the buffer of the reader that takes it is refused with its
// line; one that fits reads the same from the file, from the saved record and from that record saved
// again.
TEST(DamagedDefinition, LinesPastTheirReadersLimitAreRefusedAndLinesWithinItRoundTrip)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/lines.cam";
    const std::string component = "cap Cin sum cinb";
    auto padded = [](std::string s, size_t withNewline) {
        return s + std::string(withNewline - 1 - s.size(), 'x');
    };
    struct Case
    {
        const char* name;
        std::string original, edited;
        int refusedLine; // 0: loads and round-trips
        const char* message;
        std::string kept; // a text the reloaded netlists must still hold
    } cases[] = {
        {"component at the cell limit", component, padded(component + " ", 254), 0, "",
         padded(component + " ", 254)},
        {"component past the cell limit", component, padded(component + " ", 255), 94, "longer than 254", ""},
        {"cell comment at the limit, then a component", component, padded("// ", 254) + "\n" + component, 0,
         "", padded("// ", 254) + "\n" + component + "\n"},
        {"cell comment past the limit", component, padded("// ", 300) + "\n" + component, 94,
         "longer than 254", ""},
        {"SUBNET: line carrying words past the limit", "SUBNET:\nSUBNETINPUT: in1",
         "SUBNET: " + padded("w ", 255), 91, "longer than 254", ""},
        {"SUBNET: line padded with blanks", "SUBNET:\nSUBNETINPUT: in1",
         "SUBNET: " + std::string(300, ' ') + "// end\nSUBNETINPUT: in1", 0, "", "SUBNETINPUT: in1\n"},
        {"ENDSUBNET: after the last component", "SUBNETOUTPUT: out1\nENDSUBNET:",
         "SUBNETOUTPUT: out1 ENDSUBNET:", 98, "ENDSUBNET: must start its line", ""},
        {"damaged ENDSUBNET:", "ENDSUBNET:\nCLOCKRATIO:", "ENDSUBNET\nCLOCKRATIO:", 100,
         "expecting token  ENDSUBNET: before CLOCKRATIO:", ""},
        {"clock line padded past the definition limit", "CLOCKB:", "CLOCKB:" + std::string(250, ' ') + "// b",
         0, "", "main: 102 103 "},
        {"body comment at the definition limit", "// a free comment between header and body",
         padded("// ", 199), 0, "", ""},
        {"body comment past the definition limit", "// a free comment between header and body",
         padded("// ", 200), 12, "longer than a definition line can hold", ""},
        {"header line past the definition limit", "APPROVAL_LVL: \"Quorlex Approved CAM\"",
         "APPROVAL_LVL: \"Quorlex Approved CAM\" " + std::string(180, ' ') + "// end", 5,
         "longer than a definition line can hold", ""},
        {"required version of 195 characters", "VMVERSION: 2.2.0",
         "VMVERSION: " + std::string(190, '0') + "2.2.0", 2, "longer than a definition line can hold", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeFileText(path, replaced(standardText(), k.original, k.edited));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        if (k.refusedLine > 0) {
            EXPECT_NE(r, 0);
            const std::string& e = cam->GetErrorText();
            EXPECT_NE(e.find("line " + std::to_string(k.refusedLine)), std::string::npos) << e;
            EXPECT_NE(e.find(k.message), std::string::npos) << e;
            continue;
        }
        ASSERT_EQ(r, 0) << cam->GetErrorText();
        std::vector<std::string> first = designLines(*cam);
        int index = 0;
        CamPtr again(GetFirstCAMaFromStringArray(first, index));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->myDefinitionLoaded, 0) << again->GetErrorText();
        std::vector<std::string> second = designLines(*again);
        index = 0;
        CamPtr third(GetFirstCAMaFromStringArray(second, index));
        ASSERT_TRUE(third);
        ASSERT_EQ(third->myDefinitionLoaded, 0) << third->GetErrorText();
        EXPECT_EQ(netlistContent(*again), netlistContent(*cam));
        EXPECT_EQ(netlistContent(*third), netlistContent(*cam));
        // The record saved again holds the same lines (a reload reverses the lists).
        std::vector<std::string> last = designLines(*third);
        std::sort(last.begin(), last.end());
        std::sort(second.begin(), second.end());
        EXPECT_EQ(last, second);
        if (!k.kept.empty()) {
            bool found = false;
            for (const std::string& l : netlistContent(*third))
                found = found || l.find(k.kept) != std::string::npos;
            EXPECT_TRUE(found) << k.kept;
        }
    }
}

// A dialog item text is written back between quotes: one holding a quote is refused with its line.
TEST(DamagedDefinition, DialogTextHoldingAQuoteIsRefusedWithItsLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/quote.cam";
    const std::string radio = "RADIO: \"mode\" \"Mode\" \"Inverting\" GRAY: \"Non-inverting\" \"Off\"";
    for (const std::string& edited :
         {std::string("RADIO: \"mode\" \"Mode\" \"Inverting\"\"  \"Non inverting\""),
          std::string("RADIO: \"mode\" \"Mo\"de\" \"Inverting\" \"Off\"")}) {
        SCOPED_TRACE(edited);
        writeFileText(path, replaced(standardText(), radio, edited));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        EXPECT_NE(cam->GetErrorText().find("line 116: the text"), std::string::npos) << cam->GetErrorText();
        EXPECT_NE(cam->GetErrorText().find("holds a quote"), std::string::npos) << cam->GetErrorText();
    }
}

// A broken line inside a block names the definition file and the line, before the block reader's own
// message.
TEST(DamagedDefinition, ABrokenBlockLineNamesTheFileAndTheLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/broken.cam";
    struct LineCase
    {
        const char* block;
        std::string line;
        std::string broken;
        std::string message;
    };
    const LineCase cases[] = {
        {"dialog item", "VALUE: \"offset\" \"Offset (V)\" 0 \"-1 to 1\"", "VALUE: \"offset\" \"Offset (V)\"",
         "incorrect token. Correct format is VALUE: \"Name\" \"Description\" value \"limits\""},
        {"line drawing", "POLYLINE: \"RGB(0,0,255)\" 1 2 3 4", "POLYLINE: \"RGB(0,0,255\" 1 2 3 4",
         "incorrect Color token"},
        {"netlist", "CLOCKRATIO: CLOCKB: CLOCKA: 2", "CLOCKRATIO: CLOCKB: CLOCKA: 0",
         "Clock Ratio Must be  >= 1"},
    };
    const std::string text = standardText();
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.block);
        const size_t at = text.find(c.line);
        ASSERT_NE(at, std::string::npos);
        const int line = int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
        writeFileText(path, replaced(text, c.line, c.broken));
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        const std::string errors = cam->GetErrorText();
        EXPECT_EQ(errors.rfind(path + ", line " + std::to_string(line) + ": ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// Lines a saved record could not give back as they were read are refused with their line: a quote
// inside a word written between quotes, ENDMODULE: at the start of a line inside a text block (the
// design's record would end there), words beside SUBNET: (they would come back inside the cell).
TEST(DamagedDefinition, LinesTheRecordCannotGiveBackAreRefusedWithTheirLine)
{
    QuietMessages quiet;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/keywords.cam";
    struct Case
    {
        const char* name;
        std::string original, edited;
        std::string refused; // the text of the refused line, its start
        std::string message;
    } cases[] = {
        {"NETLIST:", "NETLIST: \"main\"", "NETLIST: ma\"in", "NETLIST: ma", "holds a quote, which NETLIST:"},
        {"BITMAP:", "BITMAP: \"GainBitmap\"", "BITMAP: Gain\"Bitmap", "BITMAP: Gain",
         "holds a quote, which BITMAP:"},
        {"LINEDRAWING:", "LINEDRAWING: \"body\"", "LINEDRAWING: bo\"dy", "LINEDRAWING: bo",
         "holds a quote, which LINEDRAWING:"},
        {"NOTETEXT:", "NOTETEXT: \"Usage\"", "NOTETEXT: Us\"age", "NOTETEXT: Us",
         "holds a quote, which NOTETEXT:"},
        {"IP_REVISION_ENTRY:", "IP_REVISION_ENTRY: \"1.1.0\"", "IP_REVISION_ENTRY: 1.1\"0",
         "IP_REVISION_ENTRY: 1.1", "holds a quote, which IP_REVISION_ENTRY:"},
        {"TEXT:", "1.5 \"Gain\"", "1.5 Ga\"in", "TEXT:", "holds a quote, which TEXT:"},
        {"DIALOGITEMLIST:", "DIALOGITEMLIST: \"Main\"", "DIALOGITEMLIST: Ma\"in", "DIALOGITEMLIST: Ma",
         "holds a quote, which DIALOGITEMLIST:"},
        {"MODULE_TYPE:", "MODULE_TYPE: STANDARD", "MODULE_TYPE: STAN\"DARD",
         "MODULE_TYPE:", "holds a quote, which MODULE_TYPE:"},
        {"ENDMODULE: in DIALOGEQUATIONS:", "double g = gain;\n", "double g = gain;\nENDMODULE: here\n",
         "ENDMODULE: here", "ENDMODULE: begins a line inside the CAM's text"},
        {"ENDMODULE: in SIMEQUATIONS:", "double step(double x) { return x * gain; }\n",
         "double step(double x) { return x * gain; }\n  ENDMODULE:\n",
         "  ENDMODULE:", "ENDMODULE: begins a line inside the CAM's text"},
        {"ENDMODULE: in a C BODY:", "  ApiCall::Write(value);\n", "  ApiCall::Write(value);\nENDMODULE:\n",
         "ENDMODULE:\nENDBODY:", "ENDMODULE: begins a line inside the CAM's text"},
        {"ENDMODULE: in NOTETEXT:", "Connect the input to a voltage source.\n",
         "Connect the input to a voltage source.\nENDMODULE: of the note\n", "ENDMODULE: of the note",
         "ENDMODULE: begins a line inside the CAM's text"},
        {"SUBNET: with words", "SUBNET:\nSUBNETINPUT: in1\nopamp OA out1 sum",
         "SUBNET: SUBNETINPUT: in1\nopamp OA out1 sum",
         "SUBNET: SUBNETINPUT:", "SUBNET: must stand alone on its line"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string text = replaced(standardText(), k.original, k.edited);
        size_t at = text.find(k.refused == "TEXT:" ? k.edited : k.refused);
        ASSERT_NE(at, std::string::npos);
        at = text.rfind('\n', at) + 1;
        const int line = int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
        writeFileText(path, text);
        int r = 0;
        CamPtr cam = loadCam(path, r);
        EXPECT_NE(r, 0);
        const std::string& e = cam->GetErrorText();
        EXPECT_NE(e.find("line " + std::to_string(line)), std::string::npos) << e;
        EXPECT_NE(e.find(k.message), std::string::npos) << e;
    }
}
