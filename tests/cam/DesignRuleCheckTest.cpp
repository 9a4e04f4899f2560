/*
 * Checks the wording of CAM design-rule reports and tooltips and the verdicts behind them. The
 * first tests call free functions that turn names, flags and frequencies into exact RTF or plain
 * strings, so even doubled spaces count. The later ones build a CAMg, give it contacts and an
 * owner, run its checks and read the collected text back from the same object. In these tests a
 * connection check that returns false leaves a message there, and one that returns true leaves
 * none. The last test also installs a view model, whose debug switch changes the tooltip.
 */
#include "cam/CamReports.h"

#include "foundation/RtfHeader.h"

#include <gtest/gtest.h>

namespace {

TEST(DesignRuleReports, ClockRatioToFourPlaces)
{
    // The ratio is f1 / f2 rounded to four places before it is compared, so 100000 / 300000 gives
    // 0.3333 and meets a required 0.3333. The last row shows that a zero f2 fails even though the
    // reported ratio, 0, equals the required one.
    struct Case
    {
        double f1, f2, required;
        bool holds;
        double ratio;
    } cases[] = {
        {200004.0, 100000.0, 2.0, true, 2.0},     // 2.00004 rounds to 2
        {200010.0, 100000.0, 2.0, false, 2.0001}, // 2.0001 does not
        {100000.0, 300000.0, 0.3333, true, 0.3333},
        {100000.0, 0.0, 2.0, false, 0.0}, // no ratio of a zero frequency
        {0.0, 0.0, 0.0, false, 0.0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so the zero-frequency rows prove that the function
        // writes the ratio even when it returns false.
        double ratio = -1;
        EXPECT_EQ(vemo::clockRatioHolds(c.f1, c.f2, c.required, ratio), c.holds) << c.f1 << "/" << c.f2;
        EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.f1 << "/" << c.f2;
    }
}

TEST(DesignRuleReports, ClockRatioMessage)
{
    // The ratio is printed with six decimals although it is rounded to four, hence 2.000100. Bold
    // and colour are switched off again inside the message, so they do not run on into text
    // appended after it.
    EXPECT_EQ(vemo::clockRatioMessage("CLOCKA", "CLOCKB", "Chip1", "Gain1", 2.0001, 2.0),
              " The \\b ratio\\b0  specified between  Clocks \\b CLOCKA and CLOCKB\\b0  for CAM \\b "
              "\"Chip1/Gain1\"\\b0  is \\cf10 2.000100\\cf0  and not \\cf3 2.000000 \\cf0 as required\\par\n"
              "\\par\n");
}

// The chip and cell names stand once, before the first output. A comma follows each input, the
// last one included, and the number of inputs alone picks "Contacts ... are" or "Contact ... is".
TEST(DesignRuleReports, ConnectionProblems)
{
    // One output driving a wire, two unconnected inputs: plural forms.
    EXPECT_EQ(
        vemo::connectionProblemMessage("Chip1", "Cell1", {{"Out", "is driving a wire"}}, {"InA", "InB"}),
        "Output Contact \\b \"Chip1/Cell1/Out is driving a wire \"\\b0    while its input  Contacts,    "
        "\\b \"InA\"  , \\b \"InB\"  ,\\b0  are not connected to Voltage sources. This CAM will not "
        "simulate.\\par\n\\par\n");
    // Two outputs, one input: singular forms, outputs joined by " and ".
    EXPECT_EQ(
        vemo::connectionProblemMessage(
            "C", "X", {{"O1", "is driving a wire"}, {"O2", "is driving an Oscillscope Probe"}}, {"I"}),
        "Output Contact \\b \"C/X/O1 is driving a wire  and O2 is driving an Oscillscope Probe \"\\b0    "
        "while its input  Contact,    \\b \"I\"  ,\\b0  is not connected to Voltage sources. This CAM "
        "will not simulate.\\par\n\\par\n");
}

// Braces and backslashes are RTF syntax: an unescaped "}" in a name would close a group early and
// cut off the rest of the report. Each of them gets a backslash in front.
TEST(DesignRuleReports, NamesCannotBreakTheReport)
{
    EXPECT_EQ(vemo::rtfName("a{b}\\c"), "a\\{b\\}\\\\c");
    const std::string m = vemo::clockRatioMessage("CLOCKA", "CLOCKB", "}", "x", 1, 2);
    EXPECT_NE(m.find("\"\\}/x\""), std::string::npos);
}

// Unlike the messages above, this is a whole document: it starts with the standard header and ends
// with a closing brace, so it must not be appended to another report.
TEST(DesignRuleReports, PlacementFailure)
{
    EXPECT_EQ(
        vemo::placementFailureDocument("Chip1", "Gain1"),
        std::string(vemo::kStandardRtfHeader) +
            "Not enough resources available in chip \\b \"Chip1\"\\b0  to accomodate this configuration of "
            "CAM \\b \"Gain1\"\\b0 . No valid location found within the workspace to place CAM \\b "
            "\"Gain1\"\\b0 .\\par\n\\par\n\\pard\\nowidctlpar\\qc \\fs20 You must select a different "
            "configuration.\n\\par }");
}

// Each flag says that something is in order: clocks unchanged, ratio correct, power settings
// unchanged. A false flag adds its own line, and the heading and the closing lines appear only
// when at least one flag is false.
TEST(DesignRuleReports, ToolTipParts)
{
    EXPECT_EQ(vemo::toolTipWarnings(true, true, true), "");
    EXPECT_EQ(vemo::toolTipWarnings(false, true, false),
              "\"?\" - Warnings: CAM Clocks have changed.\nCAM power settings have changed.\n"
              "Please call up CAM dialog to check\n---------------------\n");
    EXPECT_EQ(vemo::toolTipWarnings(true, false, true),
              "\"?\" - Warnings: CAM clock ratio is incorrect.\nPlease call up CAM dialog to check\n"
              "---------------------\n");
    // The frequency is divided by 1000 and shown with three decimals, so 250000 becomes 250.000.
    EXPECT_EQ(vemo::toolTipClockLine('B', 250000.0, 2), "ClockB (khz) = 250.000, assigned to clock 2 \n");
}

} // namespace

#include "cam/CAMg.h"
#include "cam/Contact.h"

namespace {

TEST(DesignRuleCheck, CamOutsideAnyChipPasses)
{
    CAMg cam("Gain");
    EXPECT_TRUE(cam.DesignRuleCheck());
    EXPECT_EQ(cam.GetErrorText(), "");
    EXPECT_TRUE(cam.UpdateDesignRuleStatus());
    EXPECT_TRUE(cam.GetDesignRuleStatus());
    // Without a current netlist the ratios hold and the feedthrough flag stays as it is.
    EXPECT_TRUE(cam.CheckClockRatios());
    EXPECT_TRUE(cam.ComputeFeedthroughFlag());
    EXPECT_TRUE(cam.GetFeedthrough());
    // A CAM that passed shows no warnings.
    cam.SetUserVisibleInstanceName("Gain1");
    // rfind with position 0 can match only at the very start, so any text put before the name line
    // fails the test.
    EXPECT_EQ(cam.GetToolTipText().rfind("Name = Gain1\n", 0), 0u);
}

} // namespace

namespace {

struct ConnectionCase : ::testing::Test
{
    struct NamedChip : Drawable
    {
        NamedChip() { SetObjectType(DRAWABLE_CHIP); }
        std::string GetName() override { return "Chip1"; }
    };
    ConnectionCase() : cam("cell")
    {
        cam.SetUserVisibleInstanceName("Cell1");
        cam.SetOwner(&owner);
    }
    // The contact is handed to the CAM in a ContactPtr; the returned raw pointer is only for
    // further setup. Tests attach wires or probes after this call, so the report has to look at
    // the contacts when it runs, not when they are added.
    Contact* add(const char* name, int type)
    {
        auto* c = new Contact(nullptr);
        c->SetName(name);
        c->SetContactType(type);
        c->SetOwnerCAM(&cam);
        cam.AddContact(CAMg::ContactPtr(c));
        return c;
    }
    // Declared before cam because cam keeps a pointer to it: members are destroyed in reverse
    // order, so the owner outlives the CAM.
    NamedChip owner;
    CAMg cam;
};

TEST_F(ConnectionCase, DrivenOutputWithTwoUnconnectedInputs)
{
    // Type 9 counts as an output here, 3 and 17 as inputs. The wire node makes the output a driven
    // one; its number does not show up in the message.
    add("Out", 9)->AttachWireNode(42);
    add("InA", 3);
    add("Plain", 0); // CAM inputs are not part of this report
    add("InB", 17);
    EXPECT_FALSE(cam.ReportConnectionProblems());
    EXPECT_EQ(
        cam.GetAndClearLoadErrors(),
        "Output Contact \\b \"Chip1/Cell1/Out is driving a wire \"\\b0    while its input  Contacts,    "
        "\\b \"InA\"  , \\b \"InB\"  ,\\b0  are not connected to Voltage sources. This CAM will not "
        "simulate.\\par\n\\par\n");
}

TEST_F(ConnectionCase, ProbeDrivenOutputAndOneInput)
{
    // A bare Drawable is enough for a probe, since only its id is given to the contact.
    Drawable probe;
    add("Out", 25)->SetOscilloscopeProbeId(probe.GetId());
    add("In", 2);
    EXPECT_FALSE(cam.ReportConnectionProblems());
    EXPECT_NE(cam.GetErrorText().find("Out is driving an Oscillscope Probe "), std::string::npos);
    EXPECT_NE(cam.GetErrorText().find("Contact,    "), std::string::npos);
    EXPECT_NE(cam.GetErrorText().find(" is not connected"), std::string::npos);
}

TEST_F(ConnectionCase, NoMessageWhenInputsAreFedOrNothingIsDriven)
{
    Drawable generator, probe;
    // Inputs all fed: outputs may drive probes, no message.
    add("Out", 24)->SetOscilloscopeProbeId(probe.GetId());
    add("In", 17)->SetSignalGeneratorId(generator.GetId());
    // A message needs both a driven output and an unfed input. Here the output is driven but the
    // input is fed; the second CAM below has the opposite pair, and neither reports anything.
    EXPECT_TRUE(cam.ReportConnectionProblems());
    EXPECT_EQ(cam.GetErrorText(), "");
    // An output that drives nothing: no message, even with an unconnected input.
    CAMg other("o");
    auto* out = new Contact(nullptr);
    out->SetContactType(9);
    other.AddContact(CAMg::ContactPtr(out));
    auto* in = new Contact(nullptr);
    in->SetContactType(3);
    other.AddContact(CAMg::ContactPtr(in));
    EXPECT_TRUE(other.ReportConnectionProblems());
    EXPECT_EQ(other.GetErrorText(), "");
}

} // namespace

#include "app/VEMOViewModel.h"

namespace {

TEST(DesignRuleCheck, ToolTipDebugPartOnlyInDebugModeWithAnOwnerChip)
{
    struct NamedChip : Drawable
    {
        NamedChip() { SetObjectType(DRAWABLE_CHIP); }
        std::string GetName() override { return "Chip1"; }
    } owner;
    // The CAM is never handed this model, so the tooltip can reach it only through what Install
    // sets up.
    VEMOViewModel model;
    model.Install();
    EXPECT_FALSE(model.IsDebugModeOn());
    CAMg cam("Gain");
    cam.SetUserVisibleInstanceName("Gain1");
    const std::string plain = "Name = Gain1\n\nThis is NOT an Quorlex Approved CAM";

    struct Case
    {
        bool debug, owned;
        std::string expected;
    } cases[] = {
        {false, false, plain},
        {true, false, plain},
        {false, true, plain},
        // Without a current netlist the capacitor report has its heading alone.
        {true, true, "Name = Gain1\n\n\nCaps:\nThis is NOT an Quorlex Approved CAM"},
    };
    // One CAM serves all the rows, so each row sets both the debug switch and the owner, and
    // nothing carries over from the row before.
    for (const Case& k : cases) {
        model.debugMode = k.debug ? 1 : 0;
        cam.SetOwner(k.owned ? &owner : nullptr);
        EXPECT_EQ(cam.GetToolTipText(), k.expected) << "debug " << k.debug << ", owned " << k.owned;
    }
}

} // namespace
