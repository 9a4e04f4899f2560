// The design file's state-driven block: its exact lines, a round trip, absent and unknown entries.
#include "statedriven/StateDrivenPersist.h"
#include "StateDrivenTestSupport.h"
#include "foundation/core/GenericVariable.h"
#include "statedriven/StateDrivenOptions.h"

using namespace sdtest;

namespace {

// The manager and the options are singletons shared by the whole test program, so each test begins
// and ends with an empty manager and default options. A test fills them, saves to lines or writes
// a block by hand, and loads it back through the same persist singleton. Lines go through
// fileLines before Load, so it sees what reading a file line by line would give.
struct Persist : ::testing::Test
{
    // As a member it is constructed before SetUp and destroyed after TearDown, so circuits left by
    // a failed assertion do not reach the next test. The tests hand the manager circuits made with
    // new and do not delete them.
    ManagerEmptied emptied;
    void SetUp() override { options().SetDefaults(); }
    void TearDown() override { options().SetDefaults(); }
    static StateDrivenOptions& options() { return *Singleton<StateDrivenOptions>::Instance(); }
    static StateDrivenPersist& persist() { return *Singleton<StateDrivenPersist>::Instance(); }
    static std::vector<std::string> saved()
    {
        std::vector<std::string> lines;
        persist().Save(lines);
        return lines;
    }
    // A file's lines: one per line feed.
    static std::vector<std::string> fileLines(const std::vector<std::string>& elements)
    {
        // The elements are joined first because one element may hold several lines: "\n----\n" has
        // to become the two lines "\n" and "----\n". Each line keeps its line feed. The split
        // relies on the text ending with one, as the callers here ensure.
        std::string all;
        for (const std::string& e : elements)
            all += e;
        std::vector<std::string> out;
        size_t at = 0;
        while (at < all.size()) {
            const size_t nl = all.find('\n', at);
            out.push_back(all.substr(at, nl - at + 1));
            at = nl + 1;
        }
        return out;
    }
    // The saved block with a variable block written by hand in place of the circuit list.
    static std::vector<std::string> withList(const std::function<void(GenericVariableCollection&)>& fill)
    {
        // There is no options block here, so a test can see that Load leaves the options as they
        // were. The list name has to match the one Save writes.
        std::vector<std::string> lines = {"BEGIN_STATEDRIVEN_SAVE:\n"};
        GenericVariableCollection vars;
        fill(vars);
        vars.WriteToStringArray(lines, "StateDriven_CircuitList");
        lines.push_back("END_STATEDRIVEN_SAVE:\n");
        lines.push_back("\n--------------------------------------------------------\n");
        return fileLines(lines);
    }
};

} // namespace

TEST_F(Persist, TheExactBlockOfTwoCircuits)
{
    // The first circuit gets no explicit mark and still saves as Primary 1. The second is set to
    // false after it is added, which gives the 0.
    auto* q = new QcfCircuit;
    q->SetIdentifier("/home/user/my states/one.qcf");
    manager().AddCircuit(q);
    auto* c = new ChipCircuit;
    c->SetIdentifier("chip 2");
    manager().AddCircuit(c);
    c->SetPrimary(false);
    options().SetSpecifyDirectory("/out/");
    options().SetAllRawInOneFile(false);
    const std::vector<std::string> lines = fileLines(saved());
    std::string all;
    for (const std::string& l : lines)
        all += l;
    // The comparison is on the joined text, so it does not depend on how Save divides the block
    // into elements. Blanks in identifiers are written as %20, so "chip 2" becomes "chip%202". The
    // integer lines end with a blank after the colon and the string lines do not.
    EXPECT_EQ(all, "BEGIN_STATEDRIVEN_SAVE:\n"
                   "//----------------------------------------------------\n"
                   "SAVED_VARIABLES: StateDriven_CircuitList\n"
                   "StateDriven_CircuitCount 2 INTEGER_VARIABLE: \n"
                   "StateDriven_Circuit0_Source \"QCF\" STRING_VARIABLE:\n"
                   "StateDriven_Circuit0_Identifier \"/home/user/my%20states/one.qcf\" STRING_VARIABLE:\n"
                   "StateDriven_Circuit0_Primary 1 INTEGER_VARIABLE: \n"
                   "StateDriven_Circuit1_Source \"Chip\" STRING_VARIABLE:\n"
                   "StateDriven_Circuit1_Identifier \"chip%202\" STRING_VARIABLE:\n"
                   "StateDriven_Circuit1_Primary 0 INTEGER_VARIABLE: \n"
                   "__123Vr \"ED7B56\" STRING_VARIABLE:\n"
                   "ENDSAVED_VARIABLES:\n"
                   "//----------------------------------------------------\n"
                   "//----------------------------------------------------\n"
                   "SAVED_VARIABLES: StateDriven_GenerateOptions\n"
                   "FileH \"StateDrivenCode\" STRING_VARIABLE:\n"
                   "FileC \"StateDrivenCode\" STRING_VARIABLE:\n"
                   "UseCircuitDirectory 1 INTEGER_VARIABLE: \n"
                   "SpecifyDirectory \"/out/\" STRING_VARIABLE:\n"
                   "AllRawInOneFile 0 INTEGER_VARIABLE: \n"
                   "__123Vr \"6E5E6A\" STRING_VARIABLE:\n"
                   "ENDSAVED_VARIABLES:\n"
                   "//----------------------------------------------------\n"
                   "END_STATEDRIVEN_SAVE:\n"
                   "\n"
                   "--------------------------------------------------------\n");
}

TEST_F(Persist, ARoundTripRecreatesTheCircuitsInSavedOrder)
{
    auto* a = new QcfCircuit;
    a->SetIdentifier("/data/run 1/a.qcf");
    auto* b = new ChipCircuit;
    b->SetIdentifier("chip1");
    auto* c = new QcfCircuit;
    c->SetIdentifier("/data/c.qcf");
    for (Circuit* x : {static_cast<Circuit*>(a), static_cast<Circuit*>(b), static_cast<Circuit*>(c)})
        manager().AddCircuit(x);
    // The mark is moved from the first circuit to the third, so a load that simply made the first
    // circuit primary would fail the checks below.
    a->SetPrimary(false);
    c->SetPrimary(true);
    options().SetFileH("H");
    options().SetFileC("C");
    options().SetUseCircuitDirectory(false);
    options().SetSpecifyDirectory("/out dir/");
    options().SetAllRawInOneFile(false);
    // The extra line in front makes Load search for its block from position 0 instead of finding
    // it at once. The one behind shows where the position ends up.
    std::vector<std::string> lines = {"before\n"};
    persist().Save(lines);
    lines.push_back("after\n");
    const std::vector<std::string> file = fileLines(lines);

    // Manager and options are cleared between saving and loading, so the values checked afterwards
    // can only come from the lines.
    manager().RemoveAll();
    options().SetDefaults();
    int position = 0;
    ASSERT_TRUE(persist().Load(file, position));
    // The index goes on right after the end line, to the separator's first line.
    EXPECT_EQ(file[size_t(position) + 2], "after\n");
    const std::vector<Circuit*>& back = manager().GetAllCircuits();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->GetSourceType(), "QCF");
    EXPECT_EQ(back[0]->GetIdentifier(), "/data/run 1/a.qcf");
    EXPECT_FALSE(back[0]->IsPrimary()); // the saved mark wins over the new group's
    EXPECT_EQ(back[1]->GetSourceType(), "Chip");
    EXPECT_EQ(back[1]->GetIdentifier(), "chip1");
    EXPECT_FALSE(back[1]->IsPrimary());
    EXPECT_TRUE(back[2]->IsPrimary());
    EXPECT_EQ(manager().GetGroupCount(), 1); // device 0 until the first validation
    EXPECT_EQ(options().GetFileH(), "H");
    EXPECT_EQ(options().GetFileC(), "C");
    EXPECT_FALSE(options().GetUseCircuitDirectory());
    EXPECT_EQ(options().GetSpecifyDirectory(), "/out dir/");
    EXPECT_FALSE(options().GetAllRawInOneFile());
}

TEST_F(Persist, AbsentPrimaryUnknownSourcesAndDamagedCounts)
{
    const std::vector<std::string> file = withList([](GenericVariableCollection& v) {
        // The count claims two billion entries but only 0 to 2 exist, so Load must not take it at
        // its word. Entry 0 has no Primary variable and comes back as primary. Entry 1 has the
        // unknown source "Board" and is dropped, so entry 2 becomes the second circuit.
        v.SetInt("StateDriven_CircuitCount", 2000000000);
        v.SetString("StateDriven_Circuit0_Source", "QCF");
        v.SetString("StateDriven_Circuit0_Identifier", "/a%20b/x.qcf");
        v.SetString("StateDriven_Circuit1_Source", "Board");
        v.SetString("StateDriven_Circuit1_Identifier", "elsewhere");
        v.SetInt("StateDriven_Circuit1_Primary", 0);
        v.SetString("StateDriven_Circuit2_Source", "Chip");
        v.SetString("StateDriven_Circuit2_Identifier", "chip%201");
        v.SetInt("StateDriven_Circuit2_Primary", 0);
    });
    int position = 0;
    ASSERT_TRUE(persist().Load(file, position));
    const std::vector<Circuit*>& back = manager().GetAllCircuits();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->GetIdentifier(), "/a b/x.qcf");
    EXPECT_TRUE(back[0]->IsPrimary());
    EXPECT_EQ(back[1]->GetIdentifier(), "chip 1");
    EXPECT_FALSE(back[1]->IsPrimary());
    // No options block: the options stay.
    EXPECT_EQ(options().GetFileH(), "StateDrivenCode");
}

TEST_F(Persist, AMissingOrUnterminatedBlockChangesNothing)
{
    std::vector<std::string> file = withList([](GenericVariableCollection& v) {
        v.SetInt("StateDriven_CircuitCount", 1);
        v.SetString("StateDriven_Circuit0_Source", "QCF");
    });
    // The end marker is an element of its own after fileLines, so the find succeeds. Without that
    // line the circuit entry before it must not be created either, and the position must stay at 0
    // so the caller can go on from there.
    file.erase(std::find(file.begin(), file.end(), "END_STATEDRIVEN_SAVE:\n"));
    int position = 0;
    EXPECT_FALSE(persist().Load(file, position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(manager().GetAllCircuits().empty());
    const std::vector<std::string> none = {"VEMO_VERSION: \"2.2.3\"\n", "nothing\n"};
    EXPECT_FALSE(persist().Load(none, position));
    EXPECT_EQ(position, 0);
}
