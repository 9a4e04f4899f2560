/*
 * Checks the model the generator works from: the chips, CAM instances, CAM types and functions it
 * takes from a placed design, and the identifiers, component IDs and problems that follow. Most
 * tests place chips and CAMs first and then call collect(), which rebuilds the model and resolves
 * its names in a fixed order. Which functions are written follows from the selection in each CAM
 * plus the calls between functions. Clock and primary configuration options are looked up when
 * asked, so they may change after collect().
 */
#include "McuDesignFixture.h"

#include <cstdlib>

using namespace mcutest;

namespace {

class McuFileCodeTest : public McuDesignFixture
{
protected:
    // Chip2 holds A (SetGain only), Chip10 holds B (Limit only), chip1 a KP310R06 with C.
    void build()
    {
        // The names are chosen so that byte order differs from the order of creation: Chip10 sorts
        // before Chip2 because '1' is below '2', and chip1 comes last because lower case follows
        // upper case.
        chip2 = newChip(0, "Chip2", 5);
        chip10 = newChip(0, "Chip10", 35);
        chip1 = newChip(1, "chip1", 65);
        a = gain(chip2, "A");
        b = gain(chip10, "B");
        c = gain(chip1, "C");
        // deselect() goes through the CAM pointer, so a failed placement has to stop here.
        ASSERT_TRUE(a && b && c);
        deselect(a, "Tools", "Limit");
        deselect(a, "Tools", "Reset");
        deselect(b, "Gain", "SetGain");
        deselect(b, "Tools", "Reset");
    }
    // Plain pointers into the design; the managers delete the chips and CAMs in TearDown.
    chip *chip2 = nullptr, *chip10 = nullptr, *chip1 = nullptr;
    CAMg *a = nullptr, *b = nullptr, *c = nullptr;
};

} // namespace

TEST_F(McuFileCodeTest, SetsInByteOrderAndWhatEachHolds)
{
    build();
    collect();
    EXPECT_EQ(namesOf(code().GetChips()), "Chip10 Chip2 chip1");
    // C is absent although all its functions are selected: its chip is not a reconfigurable one.
    EXPECT_EQ(namesOf(code().GetModules()), "Chip10_B Chip2_A");
    ASSERT_EQ(code().GetTypes().size(), 1u);
    McuFileType& type = **code().GetTypes().begin();
    EXPECT_EQ(type.GetName(), "KPx10 Standard\\GainInv");
    EXPECT_EQ(type.GetName(true), "GainInv");
    EXPECT_EQ(namesOf(code().GetFunctions()), "Limit Reset SetGain");
    // Limit: selected in B, reached from SetGain in A; Reset only reached.
    EXPECT_EQ(namesOf(type.GetSetFunctions()), "Limit SetGain");
    // Limit and Reset call each other, so following the calls has to end on a cycle. Reset is
    // selected in neither A nor B and is there only because Limit calls it.
    EXPECT_EQ(namesOf(type.GetRequiredFunctions()), "Reset");
    EXPECT_EQ(namesOf(type.GetVariables()), "Gain Tools");
    // A set's variable lists its selected functions only, so Tools has Limit but not Reset.
    for (McuFileVariable* v : type.GetVariables())
        EXPECT_EQ(namesOf(v->GetFunctions()), v->GetName() == "Gain" ? "SetGain" : "Limit") << v->GetName();
    for (McuFileFunction* f : code().GetFunctions()) {
        const std::string expected = f->GetName() == "SetGain" ? "Chip2_A" : "Chip10_B Chip2_A";
        EXPECT_EQ(namesOf(f->GetModules()), expected) << f->GetName();
        EXPECT_EQ(f->GetType(), &type);
    }
    for (McuFileModule* m : code().GetModules()) {
        // A selects SetGain alone and gets the other two through SetGain, Limit, Reset. Nothing B
        // selects leads to SetGain.
        EXPECT_EQ(namesOf(m->GetFunctions()),
                  m->GetInstanceName() == "A" ? "Limit Reset SetGain" : "Limit Reset");
        EXPECT_EQ(m->GetType(), &type);
    }
    for (McuFileChip* ch : code().GetChips()) {
        EXPECT_EQ(ch->HasModules(), ch->GetChip() != chip1) << ch->GetName();
        EXPECT_EQ(ch->NeedsClockData(), false) << ch->GetName();
    }
    // The KP310R06 chip needs no clock data even with clock code on.
    options().SetClocksOn(chip1, true);
    // Set after collect() and seen at once by the queries below, without a rebuild.
    options().SetClocksOn(chip2, true);
    EXPECT_FALSE(code().GetChips().Find(chip1)->NeedsClockData());
    EXPECT_TRUE(code().GetChips().Find(chip2)->NeedsClockData());
    EXPECT_TRUE(code().GetChips().Find(chip2)->NeedsReconfiguration());
    // chip1 has no modules, so its primary configuration alone decides the answer, as the next two
    // lines show.
    EXPECT_TRUE(code().GetChips().Find(chip1)->IsProgrammable()); // primary configuration on
    options().SetPrimaryConfigOn(chip1, false);
    EXPECT_FALSE(code().GetChips().Find(chip1)->IsProgrammable());
}

TEST_F(McuFileCodeTest, IdentifiersInRegistrationOrder)
{
    build();
    collect();
    // Chips in the registry's order, then modules and functions in CAM order; the CAM function Limit
    // came before the library's, which takes the suffix.
    EXPECT_EQ(code().GetChips().Find(chip2)->GetIdentifier(), "kp_Chip2");
    EXPECT_EQ(code().GetChips().Find(chip2)->GetReconfigInfoName(), "kp_Chip2_ReconfigInfo");
    EXPECT_EQ(code().GetChips().Find(chip2)->GetClocksName(), "kp_Chip2_Clocks");
    EXPECT_EQ(code().GetChips().Find(chip2)->GetPrimaryConfigName(), "kp_Chip2_PrimaryConfigInfo");
    EXPECT_EQ(code().GetModules().Find(a)->GetIdentifier(), "kp_Chip2_A");
    EXPECT_EQ(code().GetModules().Find(a)->GetComponentsName(), "kp_Chip2_A_Components");
    EXPECT_EQ(code().GetModules().Find(a)->GetCamClocksName(), "kp_Chip2_A_CAMClocks");
    // The second argument tells apart names registered with the same text: 0 is the first Limit, 1
    // the next, which gets _1 appended.
    EXPECT_EQ(names().GetName("Limit", 0), "kp_Limit");
    EXPECT_EQ(names().GetName("Limit", 1), "kp_Limit_1");
    EXPECT_EQ(names().GetName("SetGain", 0), "kp_SetGain");
}

TEST_F(McuFileCodeTest, SelectionDecidesTheModules)
{
    build();
    const struct
    {
        // The set and function pairs to turn off. With all three off nothing is selected; leaving
        // Reset on is enough to select the CAM.
        std::vector<std::pair<std::string, std::string>> off;
        bool selected;
    } cases[] = {
        {{}, true},
        {{{"Gain", "SetGain"}, {"Tools", "Limit"}, {"Tools", "Reset"}}, false},
        {{{"Gain", "SetGain"}, {"Tools", "Limit"}}, true},
    };
    // Each case needs a fresh D, since what is turned off stays off in that instance. No collect()
    // is needed, as the check reads the CAM itself.
    for (const auto& cs : cases) {
        CAMg* d = gain(chip10, "D");
        for (const auto& [set, f] : cs.off)
            deselect(d, set, f);
        EXPECT_EQ(McuFileCode::HasSelectedFunctions(*d), cs.selected);
        Singleton<CAMManager>::Instance()->DeleteCAM(d);
    }
    // No group selects nothing.
    CAMg* e = gain(chip10, "E");
    e->GetMcuCode().SetCurrentGroup("NoSuchGroup");
    EXPECT_FALSE(McuFileCode::HasSelectedFunctions(*e));
    EXPECT_TRUE(McuFileCode::IsOnReconfigurableChip(*e));
    EXPECT_FALSE(McuFileCode::IsOnReconfigurableChip(*c));
}

TEST_F(McuFileCodeTest, ComponentIdsAndTheirText)
{
    build();
    collect();
    McuFileType& type = **code().GetTypes().begin();
    // Upper case before lower case; Spare is named only by a function that is not written.
    EXPECT_EQ(type.GetComponentId("Cin"), 0);
    EXPECT_EQ(type.GetComponentId("Cout"), 1);
    EXPECT_EQ(type.GetComponentId("SI"), 2);
    EXPECT_EQ(type.GetComponentId("aux"), 3);
    EXPECT_EQ(type.GetComponentId("Spare"), -1);
    EXPECT_EQ(type.GetComponentIdName("Spare"), "<Not Found: Spare>");
    // In the macro names the space and the backslash of the type name become underscores, while
    // the comment keeps the name as it is. The values line up in one column.
    EXPECT_EQ(type.GetComponentIdText(), "/* Component ID's for KPx10 Standard\\GainInv */\n"
                                         "#define kp_KPx10_Standard_GainInv_Cin    0          /* Cin */\n"
                                         "#define kp_KPx10_Standard_GainInv_Cout   1          /* Cout */\n"
                                         "#define kp_KPx10_Standard_GainInv_SI     2          /* SI */\n"
                                         "#define kp_KPx10_Standard_GainInv_aux    3          /* aux */\n"
                                         "\n");
    // A type without components gives no text at all, not even the heading comment.
    McuFileType none("Lib\\None");
    EXPECT_EQ(none.GetComponentIdText(), "");
    // The resolved texts use them.
    for (McuFileFunction* f : code().GetFunctions()) {
        if (f->GetName() != "SetGain")
            continue;
        // Both kinds of call gain nCAM as first argument: InternalCall::Limit(value) becomes
        // kp_Limit(nCAM, value). The name without suffix is the CAM's own Limit, not the
        // library's.
        EXPECT_EQ(f->GetFunction()->GetOutputLines(),
                  (std::vector<std::string>{
                      "kp_SetCapValue(nCAM, kp_KPx10_Standard_GainInv_Cin, kp_Limit(nCAM, value));",
                      "kp_SetCapValue(nCAM, kp_KPx10_Standard_GainInv_Cout, 1);"}));
    }
}

TEST_F(McuFileCodeTest, UnplacedAndUnknownNamesAreProblems)
{
    build();
    collect();
    std::vector<std::string> problems;
    // The order is by module, then by function: Chip10_B comes before Chip2_A, and in A Reset
    // comes before SetGain. B does not write SetGain, so Cfb is reported for A only.
    for (const McuGenerationProblem& p : code().GetProblems())
        problems.push_back(p.camInstance + "/" + p.function + "/" + p.name);
    // aux is on no chip, for each instance that writes Reset; Cfb, named only in a description, has no ID.
    EXPECT_EQ(problems, (std::vector<std::string>{"B/Reset/aux", "A/Reset/aux", "A/SetGain/Cfb"}));
}

TEST_F(McuFileCodeTest, DuplicateNamesAreProblems)
{
    build();
    // Both the chip name and the instance name in it are now taken twice.
    chip* twin = newChip(0, "Chip2", 95);
    gain(twin, "A");
    collect();
    std::vector<std::string> what;
    for (const McuGenerationProblem& p : code().GetProblems())
        what.push_back(p.name + ": " + p.what);
    // Looked up rather than compared as a whole, because the list also holds the problems build()
    // alone brings, such as aux.
    EXPECT_NE(std::find(what.begin(), what.end(), "Chip2: two chips have this name"), what.end());
    // Four chips were placed; the two of the same name count once in this set.
    EXPECT_EQ(code().GetChips().size(), 3u);
}

TEST_F(McuFileCodeTest, ADesignWithoutProgrammableCamsListsItsChips)
{
    // A chip is listed even with no CAM on it; the other sets stay empty and that is not a problem
    // to report.
    newChip(0, "Only", 5);
    collect();
    EXPECT_EQ(namesOf(code().GetChips()), "Only");
    EXPECT_TRUE(code().GetModules().empty());
    EXPECT_TRUE(code().GetTypes().empty());
    EXPECT_TRUE(code().GetFunctions().empty());
    EXPECT_TRUE(code().GetProblems().empty());
}
