// The circuit manager's groups, the validation and its report, the transition runs and the preparation.
#include "StateDrivenTestSupport.h"
#include "foundation/VMMsgBox.h"
#include "statedriven/StateDrivenPrepare.h"

#include <QTemporaryDir>
#include <QTextEdit>

using namespace sdtest;

namespace {

// Feeds circuits to the shared circuit manager and checks what comes out at three stages.
// Validation loads the circuits, drops the ones that fail, repeat another or clash in chip type,
// regroups the rest by device and writes an RTF report. TransitionRunBuilder then turns the images
// of one group into runs of differing bytes, and PrepareCircuits does the whole job and shows its
// findings in message boxes. The manager and the box handler are shared by the whole process, so
// the state a test leaves in them reaches the next one.
const std::string kPrologue =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n{\\colortbl;"
    "\\red0\\green0\\blue0;\\red128\\green0\\blue0;\\red0\\green128\\blue0;\\red128\\green128\\blue0;\\red0"
    "\\green0\\blue128;\\red128\\green0\\blue128;\\red0\\green128\\blue128;\\red128\\green128\\blue128;"
    "\\red192"
    "\\green192\\blue192;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;"
    "\\red0\\green0"
    "\\blue255;\\red255\\green0\\blue255;\\red0\\green255\\blue255;\\red255\\green255\\blue255;}"
    "\n\\viewkind4\\uc1"
    "\\pard\\nowidctlpar\\cf1\\f0\\fs16";

struct Shown
{
    std::string text, caption;
};

// Records every box instead of showing it.
struct BoxRecorder
{
    // Boxes in the order they were raised; the tests check the size first, so an unexpected extra
    // box fails too.
    std::vector<Shown> shown;
    // Handler in force before this recorder, put back by the destructor so that recorders can
    // nest.
    VMMsgBox::AutoAnswer previous;
    BoxRecorder()
    {
        // SetAutoAnswer returns the handler it replaces. The new one captures this, so the
        // recorder must stay at its address for as long as the handler is installed.
        previous = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            shown.push_back({box.RichEdit()->toPlainText().toStdString(), box.windowTitle().toStdString()});
        });
    }
    ~BoxRecorder() { VMMsgBox::SetAutoAnswer(previous); }
};

struct Validation : ::testing::Test
{
    ManagerEmptied emptied;
    // Builds a fake, sets whether its load succeeds and hands it to the manager, which holds it
    // from then on. The returned pointer lets a test change the circuit afterwards, but it is good
    // only while the manager keeps that circuit.
    FakeCircuit* add(const std::string& name, int device, int type = 0, bool loads = true)
    {
        auto* c = new FakeCircuit(name, device, type);
        c->loads = loads;
        manager().AddCircuit(c);
        return c;
    }
    // Gives name/device pairs in the manager's own order, which stays the order of adding even
    // when the groups are sorted differently.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (Circuit* c : manager().GetAllCircuits())
            out.push_back(c->GetName() + "/" + std::to_string(c->GetDeviceId()));
        return out;
    }
    // Reads the device from the first member of each group, so it relies on no group being empty
    // and on all members sharing one device.
    std::vector<int> groupDevices()
    {
        std::vector<int> out;
        for (int g = 0; g < manager().GetGroupCount(); ++g)
            out.push_back(manager().GetGroup(g).front()->GetDeviceId());
        return out;
    }
};

} // namespace

TEST_F(Validation, TableOfCases)
{
    struct Add
    {
        const char* name;
        int device;
        int type;
        bool loads;
    };
    struct Case
    {
        const char* what;
        std::vector<Add> adds;
        bool result;
        // Survivors as names() prints them, in the order they were added.
        std::vector<std::string> kept;
        std::vector<std::string> reported; // name + message, in order
    };
    // The type cases pin down that a group takes its type from the first known chip type in it.
    // With types 4, 2, 0 on device 2, the 4 opens the group without fixing a type, the 2 fixes it
    // and the 0 is refused. With 2 before 4, the type is already fixed and the unknown one is
    // refused.
    const Case cases[] = {
        {"empty", {}, true, {}, {}},
        {"good circuits regroup by device",
         {{"b", 9, 0, true}, {"a", 3, 0, true}, {"c", 9, 0, true}},
         true,
         {"b/9", "a/3", "c/9"},
         {}},
        {"a load failure",
         {{"a", 1, 0, true}, {"gone", 1, 0, false}},
         false,
         {"a/1"},
         {"gone   Could not open file."}},
        {"two identical: the later one goes",
         {{"same", 4, 0, true}, {"other", 4, 0, true}, {"same", 4, 0, true}},
         false,
         {"same/4", "other/4"},
         {"same   Identical circuit already exists."}},
        {"same name on another device is kept",
         {{"same", 4, 0, true}, {"same", 5, 0, true}},
         true,
         {"same/4", "same/5"},
         {}},
        {"KP410R06 then KP411R06",
         {{"first", 2, 0, true}, {"second", 2, 2, true}},
         false,
         {"first/2"},
         {"second   Conflicting chip type."}},
        {"an unknown type first is accepted",
         {{"unknown", 2, 4, true}, {"k", 2, 2, true}, {"j", 2, 0, true}},
         false,
         {"unknown/2", "k/2"},
         {"j   Conflicting chip type."}},
        {"an unknown type after a known one",
         {{"k", 2, 2, true}, {"unknown", 2, 4, true}},
         false,
         {"k/2"},
         {"unknown   Conflicting chip type."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case must start without circuits, or leftovers from the previous one would count as
        // duplicates or conflicts.
        manager().RemoveAll();
        for (const Add& a : k.adds)
            add(a.name, a.device, a.type, a.loads);
        EXPECT_EQ(manager().ValidateCircuits(), k.result);
        EXPECT_EQ(names(), k.kept);
        const std::string& report = manager().GetValidationReport();
        // A run without errors must leave the report fully empty, without even the RTF prologue.
        // Such cases end here, so the group checks further down run for the failing cases.
        if (k.reported.empty()) {
            EXPECT_EQ(report, "");
            continue;
        }
        std::string expected =
            kPrologue + "\\b \\fs20 The following errors have occurred:\\par\n\\par\n\\b0 \\fs20 ";
        for (const std::string& r : k.reported) {
            // Splits at the first three spaces, which stay with the message as its indent: "same
            // Identical..." is cut at 4 and gives the line "same", then the line "
            // Identical...".
            const size_t cut = r.find("   ");
            expected += r.substr(0, cut) + "\\par\n" + r.substr(cut) + "\\par\n\\par\n";
        }
        EXPECT_EQ(report, expected + "\n\\par }");
        // Every group has a primary circuit, and the groups ascend.
        std::vector<int> devices = groupDevices();
        EXPECT_TRUE(std::is_sorted(devices.begin(), devices.end()));
        for (int g = 0; g < manager().GetGroupCount(); ++g) {
            // One primary is enough; a group may hold several.
            bool primary = false;
            for (Circuit* c : manager().GetGroup(g))
                primary = primary || c->IsPrimary();
            EXPECT_TRUE(primary) << "group " << g;
        }
    }
}

TEST_F(Validation, AReportOfEveryKindByteForByte)
{
    // The fake's own error text has to reach the report unchanged, instead of the "Could not open
    // file." seen in the table.
    add("lost", 1, 0, false)->error = "Chip does not exist in the current circuit.";
    add("twin", 1, 0);
    add("twin", 1, 0);
    // Type 2 clashes with the type 0 that the first twin gave device 1.
    add("odd", 1, 2);
    EXPECT_FALSE(manager().ValidateCircuits());
    EXPECT_EQ(
        manager().GetValidationReport(),
        kPrologue +
            "\\b \\fs20 The following errors have occurred:\\par\n\\par\n\\b0 \\fs20 lost\\par\n   Chip does "
            "not exist in the current circuit.\\par\n\\par\ntwin\\par\n   Identical circuit already "
            "exists.\\par\n\\par\nodd\\par\n   Conflicting chip type.\\par\n\\par\n\n\\par }");
}

TEST_F(Validation, EveryGroupGetsAPrimaryAndSavedMarksStay)
{
    FakeCircuit* a = add("a", 0);
    FakeCircuit* b = add("b", 0);
    a->SetPrimary(false);
    b->SetPrimary(false);
    // Writing the field directly bypasses the manager, as when a load finds another device than
    // the one the circuit was added under. The grouping goes stale until validation rebuilds it.
    a->device = 3;
    b->device = 8;
    FakeCircuit* c = add("c", 0);
    c->device = 8;
    c->SetPrimary(true);
    ASSERT_EQ(manager().GetGroupCount(), 1); // recreated circuits share device 0 until validated
    EXPECT_TRUE(manager().ValidateCircuits());
    // a moves alone to device 3 while b and c meet on device 8.
    EXPECT_EQ(groupDevices(), (std::vector<int>{3, 8}));
    EXPECT_TRUE(a->IsPrimary());
    EXPECT_TRUE(b->IsPrimary()); // opens group 8
    // The mark set before validation survives although b became primary of the same group, so
    // group 8 ends with two.
    EXPECT_TRUE(c->IsPrimary());
}

TEST_F(Validation, CreationOrderWinsOverAddresses)
{
    // The later circuit may take the freed, lower address of a deleted one; it is still the later.
    FakeCircuit* spacer = add("spacer", 1);
    FakeCircuit* first = add("dup", 1);
    manager().RemoveCircuit(spacer);
    FakeCircuit* later = add("dup", 1);
    EXPECT_FALSE(manager().ValidateCircuits());
    ASSERT_EQ(manager().GetAllCircuits().size(), 1u);
    // Compares pointers because both circuits are called dup on device 1, and a name could not
    // tell which of them survived.
    EXPECT_EQ(manager().GetAllCircuits()[0], first);
    (void)later;
}

TEST_F(Validation, RemovalKeepsTheGroupsInOrder)
{
    FakeCircuit* a = addLoaded("a", 9);
    addLoaded("b", 2);
    FakeCircuit* c = addLoaded("c", 5);
    addLoaded("d", 5);
    // No validation has run here: adding alone keeps the groups ascending, whatever the order of
    // the calls.
    EXPECT_EQ(groupDevices(), (std::vector<int>{2, 5, 9}));
    EXPECT_TRUE(c->IsPrimary());
    EXPECT_EQ(manager().CountCircuits("c", 5), 1);
    // The name comparison is case sensitive.
    EXPECT_EQ(manager().CountCircuits("C", 5), 0);
    manager().RemoveCircuit(a);
    EXPECT_EQ(groupDevices(), (std::vector<int>{2, 5}));
    // The index is the position among the groups, not the device: with 2 and 5 left, device 5 is
    // at 1.
    EXPECT_EQ(manager().GetGroupIndex(c), 1);
    // Lives on the stack and shares device 5 with a real group, so removal has to go by the object
    // itself and must leave a circuit it does not hold alone.
    FakeCircuit outside("x", 5);
    manager().RemoveCircuit(&outside); // not held: nothing happens
    EXPECT_EQ(manager().GetAllCircuits().size(), 3u);
}

TEST_F(Validation, MissingQcfFileIsReportedAndRemoved)
{
    QTemporaryDir dir;
    const std::string gone = dir.path().toStdString() + "/gone.qcf";
    auto* c = new QcfCircuit;
    c->SetIdentifier(gone);
    manager().AddCircuit(c);
    EXPECT_FALSE(manager().ValidateCircuits());
    EXPECT_EQ(manager().GetGroupCount(), 0);
    // The search starts at the base name because the report shows the file name without folder or
    // extension.
    EXPECT_NE(manager().GetValidationReport().find("gone\\par\n   Could not open file.\\par\n\\par\n"),
              std::string::npos);
}

TEST_F(Validation, SameFileNameInTwoFoldersIsIdentical)
{
    QTemporaryDir dir;
    // Both files get the same content, hence the same device, and both circuits are named state.
    // Name and device decide, so the differing folders do not keep them apart.
    const std::string text = hexLines({0xD5, 0xB7, 0x22, 0x00, 0x30, 4, 0x05, 0x80, 0x00, 0x01, 0x11, 0x2A});
    const std::string one = dir.path().toStdString() + "/one/state.qcf";
    const std::string two = dir.path().toStdString() + "/two/state.qcf";
    writeText(one, text);
    writeText(two, text);
    auto* a = new QcfCircuit;
    a->SetIdentifier(one);
    auto* b = new QcfCircuit;
    b->SetIdentifier(two);
    manager().AddCircuit(a);
    manager().AddCircuit(b);
    EXPECT_FALSE(manager().ValidateCircuits());
    ASSERT_EQ(manager().GetAllCircuits().size(), 1u);
    // The identifier holds the full path and shows that the first one added was kept.
    EXPECT_EQ(manager().GetAllCircuits()[0]->GetIdentifier(), one);
}

// ---- transition runs

TEST(TransitionRuns, TableOfImages)
{
    ManagerEmptied emptied;
    ConfigurationImage ones;
    ones.fill(1);
    struct Case
    {
        const char* what;
        std::vector<ConfigurationImage> images;
        std::vector<std::tuple<int, int, int>> runs;
    };
    // Runs are {bank, byte, count} with 32 bytes to a bank, so position 100 is bank 3, byte 4. Up
    // to three equal bytes between two differences are carried along: 0 and 4 give one run of 5,
    // while 0 and 5 give two runs of 1. A count of 0 means 256, the most one run can hold, so 768
    // differing bytes take three runs starting at banks 0, 8 and 16.
    const Case cases[] = {
        {"three equal inside", {imageWith({}), imageWith({{0, 1}, {4, 1}})}, {{0, 0, 5}}},
        {"four equal close it", {imageWith({}), imageWith({{0, 1}, {5, 1}})}, {{0, 0, 1}, {0, 5, 1}}},
        {"across a bank", {imageWith({}), imageWith({{3 * 32 + 31, 1}, {4 * 32, 2}})}, {{3, 31, 2}}},
        {"the last position", {imageWith({}), imageWith({{767, 9}})}, {{23, 31, 1}}},
        {"trailing equal at the end", {imageWith({}), imageWith({{760, 9}})}, {{23, 24, 1}}},
        {"every position", {imageWith({}), ones}, {{0, 0, 0}, {8, 0, 0}, {16, 0, 0}}},
        {"a third circuit adds its own",
         {imageWith({}), imageWith({{10, 1}}), imageWith({{100, 2}})},
         {{0, 10, 1}, {3, 4, 1}}},
        {"a single circuit", {imageWith({{3, 1}})}, {}},
        {"equal circuits", {imageWith({{3, 1}}), imageWith({{3, 1}})}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        manager().RemoveAll();
        for (const ConfigurationImage& image : k.images)
            addLoaded("c" + std::to_string(manager().GetAllCircuits().size()), 1, 0, image);
        ASSERT_EQ(manager().GetGroupCount(), 1);
        TransitionRunBuilder builder;
        builder.BuildTransitionRuns(manager().GetGroup(0));
        std::vector<std::tuple<int, int, int>> got;
        for (const ConfigurationRun& r : builder.GetRuns())
            got.emplace_back(r.bank, r.byte, r.count);
        EXPECT_EQ(got, k.runs);
    }
}

// ---- preparation

TEST(PrepareCircuits, ALoadFailureShowsOnlyItsReport)
{
    ManagerEmptied emptied;
    BoxRecorder boxes;
    // A circuit alone on its device would earn the "Code Generation" box, as the next test shows.
    // Seeing a single box proves that a failed validation ends the preparation before that.
    addLoaded("alone", 7);
    FakeCircuit* bad = addLoaded("bad", 3);
    // The circuit was added in working order; only the load repeated during preparation fails.
    bad->loads = false;
    EXPECT_FALSE(PrepareCircuits());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Circuit Load Error");
    EXPECT_NE(boxes.shown[0].text.find("bad"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("Could not open file."), std::string::npos);
}

TEST(PrepareCircuits, AnIdenticalDeviceIsListed)
{
    ManagerEmptied emptied;
    BoxRecorder boxes;
    // Takes the recorder's handler out and keeps it, so that the one installed below can also
    // collect the text.
    VMMsgBox::AutoAnswer raw = VMMsgBox::SetAutoAnswer(nullptr);
    std::vector<std::string> rtf;
    // The report's own text, before the box renders it.
    VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        rtf.push_back(box.RichEdit()->toPlainText().toStdString());
        boxes.shown.push_back({"", box.windowTitle().toStdString()});
    });
    addLoaded("one", 7, 0, imageWith({{1, 1}}));
    addLoaded("x", 9, 0, imageWith({}));
    addLoaded("y", 9, 0, imageWith({{2, 5}}));
    // The box is a notice, not a failure: preparation still succeeds when a device has nothing to
    // switch between.
    EXPECT_TRUE(PrepareCircuits());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Code Generation");
    EXPECT_NE(rtf[0].find("Device   7"), std::string::npos) << rtf[0];
    // x and y differ at position 2, so device 9 has a transition and must not be listed.
    EXPECT_EQ(rtf[0].find("Device   9"), std::string::npos);
    const auto& all = manager().GetAllCircuits();
    EXPECT_FALSE(all[0]->HasTransition());
    EXPECT_TRUE(all[1]->HasTransition());
    // Without a transition the stream is still produced, with the device number 7 in the middle
    // and no data runs.
    EXPECT_EQ(all[0]->GetTransitionStream().GetStream(), (std::vector<uint8_t>{0xD5, 7, 0x05}));
    EXPECT_EQ(all[0]->GetPrimaryStream().GetStream()[0], 0xD5);
    // The local handler refers to rtf and boxes and must not outlive them. The recorder's handler
    // goes back first, then its destructor restores the one before it.
    VMMsgBox::SetAutoAnswer(raw);
}
