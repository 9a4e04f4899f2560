// The command handlers over the shipped CAM library.
#include "AutomationFixture.h"
#include "IdFiller.h"

#include "app/CamPlacement.h"
#include "app/CrashHandler.h"
#include "app/VEMODoc.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/instruments/sigGen.h"

#include <functional>

namespace {

using autotest::AutomationFixture;

// Sends command lines through the fixture's run() into the command processor, then checks two
// results: the chips, CAMs, nets, probes and generators now in the design, and the calls recorded
// by link. Most tests first build chip A from chipLine and camLine. Because link keeps its calls
// across batches, a test clears link.calls before the command whose responses it counts, or else
// expects the set-up batch's completion in its total. A command that fails is answered with a
// KP40_AUTO_COMMAND_ERROR line, but one that names a missing chip or CAM ends the process, so that
// is tested in a child process.
TEST_F(AutomationFixture, MakeChipTypesClocksAndPower)
{
    // The index is the value GetChipType must return; a type name the program does not know, XYZ,
    // comes out as 3. The rest is appended after the last divisor, and of the three power settings
    // just Low_Power turns lowPower on.
    struct Case
    {
        const char* type;
        int index;
        const char* rest;
        bool lowPower;
    } cases[] = {
        {"KP410R06", 0, "", false},
        {"KP310R06", 1, " Power_Settings Low_Power", true},
        {"KP411R06", 2, " Power_Settings High_Bandwidth", false},
        {"XYZ", 3, " Power_Settings Other", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A new instance name for each pass, C0 to C3, so that chipNamed finds the chip made by
        // this pass.
        const std::string name = "C" + std::to_string(n++);
        run({std::string("MakeChip ChipType ") + c.type + " ChipInstance " + name +
                 " PosX 300 PosY 300 MasterClockFreqInKhz 4000.1234567 SystemClockDivisor 2.9 Clock0_Divisor "
                 "4 "
                 "Clock1_Divisor 8.0004 Clock2_Divisor 16 Clock3_Divisor 32" +
                 c.rest + "\n",
             "END\n"});
        chip* made = chipNamed(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetChipType(), c.index);
        // The divisor 2.9 is cut to 2, not rounded to 3, so the system clock is 4000.12346 / 2 =
        // 2000.06173 kHz.
        EXPECT_EQ(made->GetSystemDivisor(), 2.0);
        // The command gave 4000.1234567; the chip holds it rounded to five decimals, and the
        // derived clocks start from that rounded value.
        EXPECT_DOUBLE_EQ(made->masterClock, 4000.12346);
        EXPECT_DOUBLE_EQ(made->systemClock, 4000.12346 / 2);
        EXPECT_DOUBLE_EQ(made->chopperClock, 4000.12346 / made->GetChopperDivisor());
        // 8.0004 in the command comes back as exactly 8.
        EXPECT_DOUBLE_EQ(made->GetClockDivisor(1), double(8.0f));
        EXPECT_DOUBLE_EQ(made->GetClockDivisor(3), 32.0);
        EXPECT_EQ(made->lowPower, c.lowPower);
    }
    // A number written as 1e1 is kept as text, which the command does not find: it fails and makes nothing.
    link.calls.clear();
    std::string line = chipLine("Z");
    // Replaces the eight characters of "PosX 300", so chipLine has to write the position just so;
    // if the text were not found, replace would throw.
    line.replace(line.find("PosX 300"), 8, "PosX 1e1");
    run({line, "END\n"});
    EXPECT_EQ(chipNamed("Z"), nullptr);
    ASSERT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.responses()[0].rfind("KP40_AUTO_COMMAND_ERROR: Command failed: MakeChip", 0), 0u);
}

// The CAM's position is a percentage of the chip's area, and it marks the CAM's centre, not its
// corner. With 50 and 50 the centre must lie halfway along the position rectangle's width and
// height, counted from the device rectangle's left and top.
TEST_F(AutomationFixture, MakeCAMCentresAndAssignsClocks)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1", 50, 50, " ClockB 2"),
         camLine("GainInv", "A", "g2", 20, 30), "END\n"});
    chip* a = chipNamed("A");
    CAMg* g1 = camNamed("A", "g1");
    ASSERT_TRUE(a && g1);
    const RECT d = a->GetDeviceRect();
    const RECT ws = a->GetPositionRect();
    const RECT b = g1->GetBoundingRect();
    // One unit of tolerance, because the expected point is cut to an integer while the middle of
    // an odd-sized rectangle falls on a half.
    EXPECT_NEAR((b.left + b.right) / 2.0, int(0.5 * (ws.right - ws.left) + d.left), 1.0);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, int(0.5 * (ws.bottom - ws.top) + d.top), 1.0);
    int v = -1;
    ASSERT_TRUE(g1->GetIntVariable("clockb_chipClock_assignment", v));
    EXPECT_EQ(v, 2);
    // The command names just the chip clock, 2; the divisor variable for clock b is filled in
    // along with it.
    ASSERT_TRUE(g1->GetIntVariable("clockb_systemClock_divisor", v));
    EXPECT_EQ(v, 16);
    // Clock a is left as a CAM made without clocks has it.
    int a1 = -7, a2 = -7;
    // Both results start at -7, so if neither CAM has the variable they still compare equal; g2,
    // made without clock words, is the reference.
    const bool has1 = g1->GetIntVariable("clocka_chipClock_assignment", a1);
    const bool has2 = camNamed("A", "g2")->GetIntVariable("clocka_chipClock_assignment", a2);
    EXPECT_EQ(has1, has2);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(g1->GetOwnerChip(), a);
    EXPECT_TRUE(g1->IsPlacedInChip());
    EXPECT_GT(b.right - b.left, 10);
    EXPECT_EQ(g1->GetInstanceName(), "g1");
    // The whole batch of three commands and END is reported as one completion, not one per
    // command.
    EXPECT_EQ(link.completions(), 1);
}

TEST_F(AutomationFixture, MissingChipOrCamFileEndsTheProgramWithoutSaving)
{
    // The fast style forks the child from this point, so it inherits chip A and the processor as
    // they stand; the threadsafe style would run the test again from its start in the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    run({chipLine("A"), "END\n"});
    const std::string recovery = GetRecoveryFolder() + "Recover.vmo";
    struct Case
    {
        std::string line;
        const char* reason;
    } cases[] = {
        {camLine("GainInv", "Nobody", "g1"), "Chip Nobody is not found"},
        {camLine("NoSuchCam", "A", "g1"), "Can't find file NoSuchCam.cam in path"},
        {"ChangeCAM ChipInstance A CAMInstance none G 2\n", "CAM  A/none is not found"},
        {"ChangeInputCell: A NoCell 1 0 1 1000 1\n", "IOcell  A/NoCell is not found"},
        {"MakeOProbe ChipInstance A CAMInstance none ContactName Out\n", "CAM  A/none is not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Removed before each pass, so that a file found afterwards can come from this pass's
        // child alone.
        QFile::remove(QString::fromStdString(recovery));
        EXPECT_EXIT(
            {
                vemo::setMessageHook([](vemo::MessageKind, const std::string& text, const std::string&) {
                    std::fprintf(stderr, "%s\n", text.c_str());
                });
                processor->AppendCommands({c.line, "END\n"});
                processor->MainCommandProcessor();
            },
            testing::ExitedWithCode(3), "Fatal Error. QuorlexDesigner2  will Abort: ");
        // Parent and child share the file system, so a recovery file written by the child before
        // it exits would show up here.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(recovery)));
    }
}

// A radio value is one of its radio's choices, truncated, on both roads that change a CAM: the bus's
// command and the program's own function, which the tools use. A refused change leaves the CAM as it was:
// its type, its netlist and its other items.
TEST_F(AutomationFixture, BothChangeRoadsRefuseARadioValueOutsideItsChoices)
{
    // The filt radio accepts 0 to 3: 3.9 is cut to 3 and passes, 4 and -1 are refused. The row "Fo
    // 2 filt 4" puts a good item ahead of the bad one, to show that nothing is applied before the
    // whole list has been checked. 3000000000 does not fit a 32-bit int, so it has to be refused
    // before it is converted.
    struct Case
    {
        const char* pairs; // as the command writes them
        // The same changes as pairs, in the form vemo::ChangeCAM takes.
        std::vector<std::pair<std::string, double>> list;
        int filt; // after the change; -1: refused
    } cases[] = {
        {"filt 3.9 Fo 2", {{"filt", 3.9}, {"Fo", 2}}, 3},
        {"filt 0", {{"filt", 0}}, 0},
        {"filt 4", {{"filt", 4}}, -1},
        {"filt -1", {{"filt", -1}}, -1},
        {"Fo 2 filt 4", {{"Fo", 2}, {"filt", 4}}, -1},
        {"isp 2 Fo 2", {{"isp", 2}, {"Fo", 2}}, -1},
        {"filt 3000000000", {{"filt", 3e9}}, -1},
    };
    run({chipLine("A"), "END\n"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        // Each case makes two new CAMs, one for the bus command and one for the direct call, so no
        // case sees a value left by an earlier one.
        const std::string bus = "b" + std::to_string(n), own = "f" + std::to_string(n);
        ++n;
        run({camLine("FILTERBIQUAD", "A", bus, 30, 30), camLine("FILTERBIQUAD", "A", own, 70, 70), "END\n"});
        CAMg* viaBus = camNamed("A", bus);
        CAMg* viaOwn = camNamed("A", own);
        ASSERT_TRUE(viaBus && viaOwn);
        // Read from one CAM but used as the starting state of both, since both are new and of the
        // same type.
        const std::string netlist = viaOwn->GetCurrentNetlistName();
        double fo = 0;
        ASSERT_TRUE(viaOwn->GetDoubleVariable("Fo", fo));
        // Drops what making the CAMs recorded, so that the first response below can belong to the
        // ChangeCAM line alone.
        link.calls.clear();
        run({"ChangeCAM ChipInstance A CAMInstance " + bus + " " + c.pairs + "\n", "END\n"});
        const bool busRefused = !link.responses().empty() &&
                                link.responses()[0].find("KP40_AUTO_COMMAND_ERROR") != std::string::npos;
        // The direct function reports a refusal by a negative result, where the bus command
        // reports it by an error response.
        const int applied = vemo::ChangeCAM(viaOwn, c.list);
        EXPECT_EQ(busRefused, c.filt < 0);
        EXPECT_EQ(applied < 0, c.filt < 0);
        for (CAMg* cam : {viaBus, viaOwn}) {
            SCOPED_TRACE(cam->GetInstanceName());
            int filt = -1;
            ASSERT_TRUE(cam->GetIntVariable("filt", filt));
            double after = 0;
            cam->GetDoubleVariable("Fo", after);
            if (c.filt < 0) {
                // 0 is the choice a new FILTERBIQUAD starts with, so a refused change must read
                // back as 0 and not as the -1 set above.
                EXPECT_EQ(filt, 0);
                EXPECT_EQ(cam->GetCurrentNetlistName(), netlist);
                // Matters most for the rows that also set Fo to 2: that item is valid by itself,
                // yet it must not stay applied when its neighbour is refused.
                EXPECT_EQ(after, fo);
            } else {
                EXPECT_EQ(filt, c.filt);
                EXPECT_EQ(cam->GetCurrentNetlistName().empty(), false);
            }
        }
    }
}

TEST_F(AutomationFixture, ChangeCAMByItemKind)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1"), camLine("BilinearAllpass", "A", "ap", 30, 70),
         camLine("LutTransfer", "A", "lut", 70, 30), "END\n"});
    CAMg* g1 = camNamed("A", "g1");
    CAMg* ap = camNamed("A", "ap");
    CAMg* lut = camNamed("A", "lut");
    ASSERT_TRUE(g1 && ap && lut);
    double gain = 0;
    ASSERT_TRUE(g1->GetDoubleVariable("G", gain));
    // A name that is no dialog item, and a text value, change nothing.
    run({"ChangeCAM ChipInstance A CAMInstance g1 NoSuchItem 5 G abc\n", "END\n"});
    double after = 0;
    g1->GetDoubleVariable("G", after);
    EXPECT_EQ(after, gain);
    int32_t unknown = 0;
    // The unknown name must not have been stored as a new variable either.
    EXPECT_FALSE(g1->GetIntVariable("NoSuchItem", unknown));
    run({"ChangeCAM ChipInstance A CAMInstance g1 G 2.5\n", "END\n"});
    g1->GetDoubleVariable("G", after);
    EXPECT_EQ(after, 2.5);

    // A switch to another netlist rebuilds the contacts.
    const std::string before = ap->GetCurrentNetlistName();
    run({"ChangeCAM ChipInstance A CAMInstance ap filt 2.7\n", "END\n"});
    int filt = -1;
    ap->GetIntVariable("filt", filt);
    // 2.7 is cut to choice 2, as for the other radios, and that choice selects a different
    // netlist.
    EXPECT_EQ(filt, 2);
    EXPECT_NE(ap->GetCurrentNetlistName(), before);
    EXPECT_EQ(ap->GetCurrentNetlistName(), "ap");

    // The lookup table's entries, first to last.
    const std::string table = lut->GetLookUpTableName();
    ASSERT_FALSE(table.empty());
    // The range counts both ends, so [3..5] takes three values: entry 3 gets 0.5, entry 4 gets
    // -0.25 and entry 5 gets 1.
    run({"ChangeCAM ChipInstance A CAMInstance lut " + table + "[3..5] 0.5 -0.25 1\n", "END\n"});
    std::string values;
    ASSERT_TRUE(lut->GetStringVariable(table, values));
    EXPECT_DOUBLE_EQ(getArrayValue(3, values), 0.5);
    EXPECT_DOUBLE_EQ(getArrayValue(4, values), -0.25);
    EXPECT_DOUBLE_EQ(getArrayValue(5, values), 1.0);
}

// MakeNet joins the contacts at once but leaves the naming to a setWireName line that it puts at
// the end of the queue, behind commands already waiting there.
TEST_F(AutomationFixture, MakeNetNamesItsNetAfterTheLinesBehindIt)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1", 30, 50), camLine("GainInv", "A", "g2", 70, 50),
         "END\n"});
    // Appends and processes by hand instead of calling run, so that the queue can be looked at
    // after one step, before the remaining lines are handled.
    processor->AppendCommands({"MakeNet vmid A g1 Out A g2 In\n", "CAMQueryDirtyFlag\n", "END\n"});
    processor->MainCommandProcessor();
    EXPECT_EQ(processor->queue,
              (std::vector<std::string>{"CAMQueryDirtyFlag\n", "END\n", "setWireName: g1 A Out vmid \n"}));
    pump();
    Contact* out = camNamed("A", "g1")->FindContactByName("Out");
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out->GetWireNode(), 0);
    // One completion is from the set-up batch, as link.calls was not cleared, and one covers
    // everything from MakeNet on, the queued name included.
    EXPECT_EQ(link.completions(), 2);
}

TEST_F(AutomationFixture, WireNameWithoutANetFailsAfterItsReturns)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1"), "END\n"});
    link.calls.clear();
    // Nothing is wired to g1's Out contact, so there is no net to take the name.
    run({"setWireName: g1 A Out lonely\n"});
    ASSERT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.responses()[0], "KP40_AUTO_COMMAND_ERROR: Command failed: setWireName: g1 A Out lonely\n");
    // A failed line is still completed, even without an END behind it, and it does not stay in the
    // queue.
    EXPECT_EQ(link.completions(), 1);
    EXPECT_TRUE(processor->queue.empty());
    // Too few words, or a word over its limit, fail without cutting.
    for (const std::string& line :
         std::vector<std::string>{"setWireName: g1 A Out\n", "MakeNet n A g1 Out A\n",
                                  "setWireName: g1 A Out " + std::string(52, 'n') + "\n"}) {
        // Cleared for each line so that every failure is counted alone; the lines lack a wire
        // name, lack the second contact, and carry a name of 52 characters.
        link.calls.clear();
        run({line});
        EXPECT_EQ(link.responses().size(), 1u) << line;
    }
}

TEST_F(AutomationFixture, ChangeInputCellSetsTheCellVariables)
{
    run({chipLine("A"), "END\n"});
    CAMg* cell = nullptr;
    // MakeChip alone already gives the chip CAMs of its own. The first one in the manager's order
    // is taken; the test for a null cell keeps later ones from replacing it.
    for (auto it = Singleton<CAMManager>::Instance()->Begin(); it != Singleton<CAMManager>::Instance()->End();
         ++it)
        if ((*it)->GetOwnerChip() == chipNamed("A") && !cell)
            cell = *it;
    ASSERT_NE(cell, nullptr);
    const std::string name = cell->GetInstanceName();
    // Of the switches 1 0 1, the zero is chop and the ones are diff and filt; 1000.5 goes to Faa
    // and 2.25 to G.
    run({"ChangeInputCell: A " + name + " 1 0 1 1000.5 2.25\n", "END\n"});
    double g = 0, faa = 0;
    int diff = -1, chop = -1, filt = -1;
    EXPECT_TRUE(cell->GetDoubleVariable("G", g));
    EXPECT_TRUE(cell->GetDoubleVariable("Faa", faa));
    cell->GetIntVariable("diff", diff);
    cell->GetIntVariable("chop", chop);
    cell->GetIntVariable("filt", filt);
    EXPECT_EQ(g, 2.25);
    // The value passes through a float; 1000.5 is exact in one, so an exact comparison holds.
    EXPECT_EQ(faa, double(1000.5f));
    EXPECT_EQ(diff, 1);
    EXPECT_EQ(chop, 0);
    EXPECT_EQ(filt, 1);
    EXPECT_EQ(link.completions(), 2);
}

TEST_F(AutomationFixture, ProbesAndGenerators)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1", 30, 50), camLine("GainInv", "A", "g2", 70, 50),
         "END\n"});
    std::vector<std::string> lines;
    for (const char* at : {"g1 ContactName In", "g1 ContactName Out", "g2 ContactName In",
                           "g2 ContactName Out", "g1 ContactName In"})
        lines.push_back(std::string("MakeOProbe ChipInstance A CAMInstance ") + at + "\n");
    lines.push_back("END\n");
    link.calls.clear();
    run(lines);
    // Five lines but four probes: the last repeats g1's In, which adds no second probe and is not
    // answered as an error.
    EXPECT_EQ(view->Model().probeList.size(), 4u);
    EXPECT_TRUE(link.responses().empty());
    EXPECT_EQ(link.completions(), 1);

    // Without setWaveform the generator is a sine. The waveform word has to match exactly: "Sine"
    // in mixed case is accepted by the command but leaves the type at kNone.
    struct Case
    {
        const char* waveform;
        int type;
    } cases[] = {{"", sigGen::kSine}, {" setWaveform SQUARE", 5}, {" setWaveform Sine", sigGen::kNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waveform);
        run({std::string("MakeGen ChipInstance A CAMInstance g1 ContactName In SG_amplitude 0.75") +
                 c.waveform + "\n",
             "END\n"});
        // All passes use the same contact, and the front of the list must show the generator of
        // the latest one.
        auto* gen = dynamic_cast<sProbe*>(view->Model().generatorList.front());
        ASSERT_NE(gen, nullptr);
        EXPECT_EQ(gen->GetGenerator().GetType(), c.type);
        EXPECT_EQ(gen->GetGenerator().amplitude, 0.75);
    }
    // A missing contact name fails; nothing is made.
    const size_t generators = view->Model().generatorList.size();
    link.calls.clear();
    run({"MakeGen ChipInstance A CAMInstance g1\n", "END\n"});
    EXPECT_EQ(view->Model().generatorList.size(), generators);
    EXPECT_EQ(link.responses().size(), 1u);
}

// Each command that adds objects, with one id fewer left than its objects take, is refused with the
// limit's message and the design as it was; with just enough ids left it adds them.
TEST_F(AutomationFixture, CommandsPastTheObjectLimitAreRefusedWithItsMessage)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1", 30, 50), camLine("GainInv", "A", "g2", 70, 50),
         "END\n"});
    const struct
    {
        const char* line;
        // Ids used by everything the command creates: 36 for a chip with its parts, but 1 for a
        // generator.
        int takes;
        // The end of the refusal message, which differs by command.
        const char* outcome;
        // Reads the size of the list the command adds to, so it must go up by one on success and
        // stay put on refusal.
        std::function<size_t()> count;
    } rows[] = {
        {"MakeChip ChipType KP310R06 ChipInstance B PosX 300 PosY 700 MasterClockFreqInKhz 4000 "
         "SystemClockDivisor 1 Clock0_Divisor 4 Clock1_Divisor 8 Clock2_Divisor 16 Clock3_Divisor 32\n",
         36, "the chip was not inserted", [] { return Singleton<ChipManager>::Instance()->GetChips().size(); }},
        {"MakeCAM CAMType GainInv ChipInstance A CAMInstance g3 PosX 50 PosY 80\n", 3, "the CAM was not inserted",
         [] { return size_t(Singleton<CAMManager>::Instance()->GetCount()); }},
        {"MakeNet n A g1 Out A g2 In\n", 2, "the wire was not made", [&] { return view->Model().wireList.size(); }},
        {"MakeGen ChipInstance A CAMInstance g1 ContactName In SG_amplitude 0.75\n", 1,
         "the signal generator was not placed", [&] { return view->Model().generatorList.size(); }},
    };
    IdFiller fill;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // The refused pass comes first. It makes nothing, so the second pass can use the same
        // instance name or contacts for the object that is really added.
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(refused ? "one id short" : "just enough ids");
            const size_t before = row.count();
            // For the chip this leaves 35 ids and then 36, the two sides of the limit.
            fill.LeaveIds(row.takes - (refused ? 1 : 0));
            messages.clear();
            run({row.line, "END\n"});
            EXPECT_EQ(row.count(), before + (refused ? 0 : 1));
            // Holds after both passes: a refusal must not leave part of the objects behind with
            // ids beyond the limit.
            EXPECT_FALSE(id_table::Global()->HoldsIdsPastLimit());
            const std::string refusal = vemo::strFormat(
                "The design would hold more than the %d objects a design may hold; %s.", id_table::kMaxObjects,
                row.outcome);
            if (refused)
                EXPECT_NE(std::find(messages.begin(), messages.end(), refusal), messages.end()) << refusal;
            fill.Clear();
        }
    }
}

TEST_F(AutomationFixture, QueryAnswersByteForByte)
{
    run({"CAMQueryParameters\n", "END\n"});
    // With no chip in the design the answer is just its heading, which repeats the command; the
    // same bytes also go to respArray.txt.
    ASSERT_EQ(link.responses().size(), 1u);
    EXPECT_EQ(link.responses()[0], "//Response to:\nCAMQueryParameters\n;\n");
    EXPECT_EQ(vemo::test::readFileBytes(root + "respArray.txt"), link.responses()[0]);

    run({chipLine("A"), camLine("GainInv", "A", "g1"), "ChangeCAM ChipInstance A CAMInstance g1 G 2\n",
         "END\n"});
    // A limit the CAM does not have is answered as -1.
    CAMg* g1 = camNamed("A", "g1");
    // The limit is taken out of both variable lists, and the assertion below makes sure that no
    // lookup still finds it.
    g1->GetEquationVariables().Remove("G_lower_limit");
    g1->GetGenericVariables().Remove("G_lower_limit");
    double lower = 0;
    ASSERT_FALSE(g1->GetDoubleVariable("G_lower_limit", lower));
    link.calls.clear();
    run({"CAMQueryParameters\n", "CAMQueryDirtyFlag\n", "END\n"});
    ASSERT_EQ(link.responses().size(), 2u);
    const std::string answer = link.responses()[0];
    EXPECT_EQ(answer.rfind("//Response to:\nCAMQueryParameters\n;\n", 0), 0u);
    // Every CAM of the chip, cells included, in object-id order, each ending in ";\n\n".
    std::string expected;
    for (auto it = Singleton<CAMManager>::Instance()->Begin(); it != Singleton<CAMManager>::Instance()->End();
         ++it)
        expected += "ChipInstance A CAMInstance " + (*it)->GetInstanceName();
    std::string headers;
    size_t pos = 0;
    // Cuts each heading out of the answer, from "ChipInstance" to the end of the instance name.
    // The 27 skipped characters are the length of the search text, so its own blanks do not end
    // the name.
    while ((pos = answer.find("ChipInstance A CAMInstance ", pos)) != std::string::npos) {
        const size_t end = answer.find_first_of(" \n;", pos + 27);
        headers += answer.substr(pos, end - pos);
        pos = end;
    }
    EXPECT_EQ(headers, expected);
    EXPECT_NE(answer.find("ChipInstance A CAMInstance g1 \nG 2.000000 -1.000000 100.000000 2.000000 ;\n\n"),
              std::string::npos)
        << answer;
    // A bypassed cell's current list holds no gain: only its corner is listed.
    EXPECT_NE(answer.find("ChipInstance A CAMInstance InputCell1 \nFaa 228.000000 "), std::string::npos)
        << answer;
    EXPECT_EQ(answer.substr(answer.size() - 3), ";\n\n");
    // The expected flag is read from the document, so the test does not depend on whether the
    // commands before it marked the design as modified.
    EXPECT_EQ(link.responses()[1],
              "//Response to:\nCAMQueryDirtyFlag\n;\n" +
                  std::string(view->GetDocument()->IsModified() ? "TRUE;\n" : "FALSE;\n"));
}

TEST_F(AutomationFixture, LongChangeCAMLineRunsItsFirstPart)
{
    run({chipLine("A"), camLine("GainInv", "A", "g1"), "END\n"});
    // The change that counts, G 3, stands at the front; the padding then brings the line to 7003
    // characters, well past what one piece holds.
    std::string line = "ChangeCAM ChipInstance A CAMInstance g1 G 3";
    while (line.size() < 7000)
        line += " Pad 1";
    const std::string path = root + "long.txt";
    vemo::test::writeFileBytes(path, line + "\n");
    std::vector<std::string> lines;
    ASSERT_EQ(ReadTextFileLines(path, lines), 0);
    ASSERT_EQ(lines.size(), 2u);
    // The reader splits the long line in two, the first piece holding 5998 characters.
    EXPECT_EQ(lines[0].size(), 5998u);
    link.calls.clear();
    lines.push_back("END\n");
    run(lines);
    double g = 0;
    camNamed("A", "g1")->GetDoubleVariable("G", g);
    EXPECT_EQ(g, 3.0);
    // Neither the unknown Pad items nor the second piece, which starts in the middle of the
    // padding, is answered with an error.
    EXPECT_TRUE(link.responses().empty());
    EXPECT_EQ(link.completions(), 1);
}

} // namespace
