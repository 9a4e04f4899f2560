// Damaged command lines through the command processor: numbers at and past the int range, array names
// whose elements run past the line, chips placed off the sheet. Each line either fails with the
// error reply or builds a design that saves and opens again with every chip and CAM. Then texts cut
// from a shipped design and damaged: a clipboard text cut inside a CAM record, label values and block
// ends of a design.
#include "tests/automation/AutomationFixture.h"

#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "app/DesignFile.h"
#include "cam/CAMManager.h"
#include "foundation/EditableText.h"
#include "foundation/core/cStdioFileArray.h"
#include "simulation/instruments/sProbe.h"

#include <filesystem>
#include <fstream>

using autotest::AutomationFixture;

namespace {

const std::string kIntMax = "2147483647";
const std::string kPastIntMax = "2147483648";
const std::string kPastIntMin = "-2147483649";

// A line of the chip command with one name's value replaced.
std::string chipWith(const std::string& name, const std::string& value, const std::string& chipName = "A")
{
    std::string line = "MakeChip ChipType KP411R06 ChipInstance " + chipName +
                       " PosX 10 PosY 10 MasterClockFreqInKhz 4000 SystemClockDivisor 1 Clock0_Divisor 4 "
                       "Clock1_Divisor 8 Clock2_Divisor 16 Clock3_Divisor 32\n";
    const size_t at = line.find(" " + name + " ");
    const size_t start = at + name.size() + 2;
    line.replace(start, line.find(' ', start) - start, value);
    return line;
}

} // namespace

class DamagedCommands : public AutomationFixture
{
protected:
    // Runs the lines, on a cleared design unless told; true when no command failed.
    bool runs(const std::vector<std::string>& lines, bool clear = true)
    {
        link.calls.clear();
        std::vector<std::string> all;
        if (clear)
            all.push_back("ClearWorkspaceUnconditional\n");
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("END\n");
        run(all);
        for (const std::string& r : link.responses())
            if (r.rfind("KP40_AUTO_COMMAND_ERROR:", 0) == 0)
                return false;
        return true;
    }

    // Saves the design, opens it again: the chips and CAMs it had, and no word of a loss.
    void expectSameAfterReopen()
    {
        const int chips = Singleton<ChipManager>::Instance()->GetChipCount();
        const int cams = Singleton<CAMManager>::Instance()->GetCount();
        const std::string path = root + "by_command.vmo";
        ASSERT_TRUE(view->Model().SaveCircuit(path));
        messages.clear();
        ASSERT_EQ(view->Model().OpenDesign(path, false), "");
        EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), chips);
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), cams);
        for (const std::string& m : messages)
            EXPECT_EQ(m.find("lost objects"), std::string::npos) << m;
    }
};

TEST_F(DamagedCommands, NumbersAtAndPastTheIntRange)
{
    const std::string chip = chipWith("PosX", "10");
    const std::string cam = camLine("GainInv", "A", "g1");
    const std::string allpass = camLine("BilinearAllpass", "A", "ap", 30, 70);
    const std::string biquad = camLine("FILTERBIQUAD", "A", "bq", 30, 70);
    struct Row
    {
        std::vector<std::string> lines;
        bool runs;
    } rows[] = {
        {{chipWith("SystemClockDivisor", kIntMax)}, true},
        {{chipWith("SystemClockDivisor", kPastIntMax)}, false},
        {{chipWith("SystemClockDivisor", "99999999999999999999")}, false},
        {{chipWith("SystemClockDivisor", kPastIntMin)}, false},
        {{chipWith("SystemClockDivisor", "2.9")}, true},
        {{chip, camLine("GainInv", "A", "g1", 50, 50, " ClockA " + kIntMax)}, true},
        {{chip, camLine("GainInv", "A", "g1", 50, 50, " ClockB " + kPastIntMax)}, false},
        {{chip, camLine("GainInv", "A", "g1", 50, 50, " ClockD " + kPastIntMin)}, false},
        {{chip, "MakeCAM CAMType GainInv ChipInstance A CAMInstance g1 PosX " + kIntMax +
                                 " PosY 50\n"},
         false},
        {{chip, "MakeCAM CAMType GainInv ChipInstance A CAMInstance g1 PosX 50 PosY -1e15\n"}, false},
        // A radio value is one of its choices (three here), truncated.
        {{chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt 2.9\n"}, true},
        {{chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt 7\n"}, false},
        {{chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt -1\n"}, false},
        {{chip, biquad, "ChangeCAM ChipInstance A CAMInstance bq filt 1\n"}, true},
        {{chip, biquad, "ChangeCAM ChipInstance A CAMInstance bq filt 7\n"}, false},
        {{chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt " + kIntMax + "\n"}, false},
        {{chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt " + kPastIntMax + "\n"},
         false},
        {{chip, "ChangeInputCell: A InputCell1 1 0 1 1000 1\n"}, true},
        {{chip, "ChangeInputCell: A InputCell1 1 0 " + kIntMax + " 1000 1\n"}, false},
        {{chip, "ChangeInputCell: A InputCell1 1 0 4294967297 1000 1\n"}, false},
        {{chip, "ChangeInputCell: A InputCell1 " + kPastIntMin + " 0 1 1000 1\n"}, false},
        {{chip, "ChangeInputCell: A InputCell1 1 " + kPastIntMax + " 1 1000 1\n"}, false},
        {{chip, "ChangeInputCell: A InputCell1 1 99999999999999999999 1 1000 1\n"}, false},
        {{chip, cam,
          "MakeGen ChipInstance A CAMInstance g1 ContactName In SG_differentialSignal " + kIntMax + "\n"},
         true},
        {{chip, cam,
          "MakeGen ChipInstance A CAMInstance g1 ContactName In SG_differentialSignal " + kPastIntMax + "\n"},
         false},
    };
    // The cell's radio values likewise (diff and filt have two choices, chop four), for both keywords.
    std::vector<Row> all(std::begin(rows), std::end(rows));
    for (const char* keyword : {"ChangeInputCell:", "ChangeOutputCell:"})
        for (const char* values : {"1 3 1", "2 0 0", "-1 0 0", "0 4 0", "0 -1 0", "0 0 2", "0 0 -1"})
            all.push_back({{chip, std::string(keyword) + " A InputCell1 " + values + " 1000 1\n"},
                           std::string(values) == "1 3 1"});
    for (const Row& r : all) {
        SCOPED_TRACE(r.lines.back());
        if (r.lines.back().rfind("Change", 0) == 0) {
            // A refused change asks nobody: an automated run does not wait for an answer.
            ASSERT_TRUE(runs({r.lines.begin(), r.lines.end() - 1}));
            boxTexts.clear();
            messages.clear();
            EXPECT_EQ(runs({r.lines.back()}, false), r.runs);
            EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
            EXPECT_TRUE(messages.empty()) << messages.front();
            continue;
        }
        EXPECT_EQ(runs(r.lines), r.runs);
        if (r.lines.back().rfind("MakeGen", 0) == 0) {
            EXPECT_EQ(view->Model().generatorList.size(), r.runs ? 1u : 0u); // nothing made on a failure
        }
    }
    // A refused radio value changes nothing of the CAM.
    ASSERT_TRUE(runs({chip, allpass, "ChangeCAM ChipInstance A CAMInstance ap filt 1\n"}));
    EXPECT_FALSE(runs({"ChangeCAM ChipInstance A CAMInstance ap filt " + kPastIntMax + " G 3\n"}, false));
    EXPECT_FALSE(runs({"ChangeCAM ChipInstance A CAMInstance ap G 3 filt 3\n"}, false));
    int filt = -1;
    ASSERT_TRUE(camNamed("A", "ap")->GetIntVariable("filt", filt));
    EXPECT_EQ(filt, 1);
    double g = 0;
    ASSERT_TRUE(camNamed("A", "ap")->GetDoubleVariable("G", g));
    EXPECT_NE(g, 3.0);
    // A refused cell line leaves the cell as it was.
    ASSERT_TRUE(runs({"ChangeInputCell: A InputCell1 1 0 1 1000 1\n"}, false));
    EXPECT_FALSE(runs({"ChangeInputCell: A InputCell1 1 0 4294967297 1000 2\n"}, false));
    EXPECT_FALSE(runs({"ChangeOutputCell: A InputCell1 0 3 2 1000 2\n"}, false));
    CAMg* cell = camNamed("A", "InputCell1");
    ASSERT_NE(cell, nullptr);
    int diff = -1, chop = -1;
    ASSERT_TRUE(cell->GetIntVariable("filt", filt));
    ASSERT_TRUE(cell->GetIntVariable("diff", diff));
    ASSERT_TRUE(cell->GetIntVariable("chop", chop));
    EXPECT_EQ(std::vector<int>({diff, chop, filt}), std::vector<int>({1, 0, 1}));
    ASSERT_TRUE(cell->GetDoubleVariable("G", g));
    EXPECT_EQ(g, 1.0);
}

TEST_F(DamagedCommands, ArrayNamesWhoseElementsRunPastTheLine)
{
    const std::string chip = chipWith("PosX", "10");
    struct Row
    {
        std::string line;
        bool runs;
    } rows[] = {
        {"ChangeCAM ChipInstance A CAMInstance g1 x[0..2147483647] 1\n", false},
        {"ChangeCAM ChipInstance A CAMInstance g1 x[0..3] 1 2 3\n", false},
        {"ChangeCAM ChipInstance A CAMInstance g1 x[0..3] 1 2 3 4\n", true},
        {"MakeOProbe ChipInstance A CAMInstance g1 ContactName Out LUT[5..2147483647] 0\n", false},
        {"MakeChip ChipType KP411R06 ChipInstance B PosX 50 PosY 50 x[1..1000000000] 2\n", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const auto list = processor->ParseNameValueList(r.line.substr(r.line.find(' ') + 1));
        EXPECT_EQ(list != nullptr, r.runs);
        EXPECT_EQ(runs({chip, camLine("GainInv", "A", "g1"), r.line}), r.runs);
    }
}

// The command files kept in tests/fixtures/damaged/commands/ (what the command-file fuzz target
// found): each runs to its end or to a fatal command error, and a design it builds opens again whole.
TEST_F(DamagedCommands, CommandFiles)
{
    struct FatalEnd
    {
    };
    const auto previous = vemo::setMessageHook([](vemo::MessageKind, const std::string& text, const std::string&) {
        if (text.find("Fatal Error. QuorlexDesigner2  will Abort") != std::string::npos)
            throw FatalEnd{};
    });
    const std::filesystem::path dir = std::string(VEMO_FIXTURES_DIR) + "/damaged/commands";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l + "\n");
        bool fatal = false;
        try {
            runs(lines);
        } catch (const FatalEnd&) {
            fatal = true;
            processor->EmptyQueue();
        }
        if (!fatal && Singleton<ChipManager>::Instance()->GetChipCount() > 0)
            expectSameAfterReopen();
    }
    vemo::setMessageHook(previous);
}

// A chip made by a command lies wholly on the sheet, so the design it is in opens with it.
TEST_F(DamagedCommands, ChipsPlacedOffTheSheetAreHeldOnIt)
{
    const std::pair<const char*, const char*> places[] = {
        {"100", "-10"}, {"10", "-1"}, {"-2147483648", "-2147483648"}, {"2147483647", "300"},
        {"-99999999999999999999", "99999999999999999999"}};
    for (const auto& [x, y] : places) {
        SCOPED_TRACE(std::string(x) + " " + y);
        std::string line = chipWith("PosX", x);
        line.replace(line.find("PosY 10"), 7, std::string("PosY ") + y);
        ASSERT_TRUE(runs({line, camLine("GainInv", "A", "g1"), chipWith("PosX", "40", "B"),
                          camLine("GainInv", "B", "right", 300, 50)}))
            << ::testing::PrintToString(link.responses());
        // A CAM that would lie off the sheet is not made.
        EXPECT_FALSE(runs({camLine("GainInv", "B", "far", -100000, 50)}, false));
        EXPECT_EQ(camNamed("B", "far"), nullptr);
        ASSERT_NE(chipNamed("A"), nullptr);
        expectSameAfterReopen();
        ASSERT_NE(chipNamed("A"), nullptr);
        EXPECT_NE(camNamed("A", "g1"), nullptr);
    }
}

namespace {

// The lines of a shipped design.
std::vector<std::string> shippedLines(const char* name)
{
    cStdioFileArray reader;
    EXPECT_EQ(reader.Open(std::string(VEMO_DATA_DIR) + "/Circuits/" + name), 1);
    return std::vector<std::string>(reader.begin(), reader.end());
}

// The index of the n-th line (from 0) whose text starts with the prefix, -1 when none.
int nthLine(const std::vector<std::string>& lines, const std::string& prefix, int n)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0 && n-- == 0)
            return int(i);
    return -1;
}

} // namespace

// A clipboard text that ends inside its second CAM record pastes nothing and says why.
TEST_F(DamagedCommands, ClipboardTextCutInsideARecord)
{
    std::vector<std::string> lines = shippedLines("OneChip.vmo");
    const int second = nthLine(lines, "MODULE:", 1);
    ASSERT_GT(second, 0);
    ASSERT_EQ(view->Model().OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/TwoChips.vmo", false), "");
    const int before = Singleton<CAMManager>::Instance()->GetCount();
    for (int cut : {second + 1, second + 40}) {
        SCOPED_TRACE(cut);
        std::string text;
        for (int i = 0; i < cut; ++i)
            text += lines[size_t(i)] + vemo::clip::kLineSeparator;
        ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
        EXPECT_FALSE(clip.PasteText(text, POINT{300, 300}));
        clip.CancelPaste();
        EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), before);
        EXPECT_EQ(view->GetGrafUtil()->GetStatusBarText().rfind("Paste Error", 0), 0u)
            << view->GetGrafUtil()->GetStatusBarText();
    }
}

// Label values of a chip record past any sane range are held as the label reader holds them (the
// sanitizer build sees what reaches the label); a block whose end line is damaged is named by the
// load, and the rest loads.
TEST_F(DamagedCommands, DesignLabelValuesAndBlockEnds)
{
    // The shipped design as the program saves it: with its C-code and state-driven blocks.
    ASSERT_EQ(view->Model().OpenDesign(std::string(VEMO_DATA_DIR) + "/Circuits/OneChip.vmo", false), "");
    ASSERT_TRUE(view->Model().SaveCircuit(root + "saved.vmo"));
    cStdioFileArray reader;
    ASSERT_EQ(reader.Open(root + "saved.vmo"), 1);
    const std::vector<std::string> shipped(reader.begin(), reader.end());
    struct Row
    {
        const char* prefix; // the line replaced
        const char* line;
        const char* told;   // what the load's message names, or nothing
    } rows[] = {
        {"ChipName_scale ", "ChipName_scale 2147483647 DOUBLE_VARIABLE:\n", nullptr},
        {"ChipName_scale ", "ChipName_scale 1e300 DOUBLE_VARIABLE:\n", nullptr},
        {"ChipName_scale ", "ChipName_scale -4 DOUBLE_VARIABLE:\n", nullptr},
        {"ChipName_align ", "ChipName_align 2147483647 INTEGER_VARIABLE: \n", nullptr},
        {"ChipName_align ", "ChipName_align -2147483648 INTEGER_VARIABLE: \n", nullptr},
        {"END_MCUSAVE:", "END_MCUSAV:\n", "\"BEGIN_MCUSAVE:\""},
        {"END_STATEDRIVEN_SAVE:", "END_STATEDRIVEN\n", "\"BEGIN_STATEDRIVEN_SAVE:\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::vector<std::string> lines = shipped;
        const int at = nthLine(lines, r.prefix, 0);
        ASSERT_GE(at, 0);
        lines[size_t(at)] = r.line;
        const std::string path = root + "damaged.vmo";
        ASSERT_TRUE(vemo::writeStoredDesign(path, lines));
        messages.clear();
        const std::string report = view->Model().OpenDesign(path, false);
        if (!r.told) {
            // The chip record's check may refuse the edited record; what it read was held.
            if (!report.empty())
                continue;
        }
        ASSERT_EQ(report, "");
        EXPECT_EQ(Singleton<ChipManager>::Instance()->GetChipCount(), 1);
        std::string told;
        for (const std::string& m : messages)
            told += m;
        if (r.told)
            EXPECT_NE(told.find(r.told), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}
