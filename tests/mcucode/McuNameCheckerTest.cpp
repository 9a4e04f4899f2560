#include "McuTestSupport.h"

#include <regex>

using namespace mcutest;

namespace {

class McuNameCheckerTest : public McuFixture
{
};

struct Registration
{
    std::string name;
    int kind;
    std::string identifier;
};

const std::string long1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"; // 36 characters
const std::string long2 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabXXXXXXXX"; // the same first 28

const std::vector<Registration> kpTable = {
    {"Gain Stage+", 0, "kp_Gain_Staget"},
    {"a*b", 0, "kp_axb"},
    {"$x", 0, "kp_Sx"},
    {"x-y", 0, "kp_xy"},
    {"3dB", 0, "kp_3dB"},
    {"SetGain", 0, "kp_SetGain"},
    {"SetGain", 2, "kp_SetGain_1"},
    {"SetGain", 0, "kp_SetGain_2"},
    {long1, 0, ("kp_" + long1).substr(0, 31)},
    {long2, 0, ("kp_" + long2).substr(0, 29) + "_1"},
};

void registerAll(const std::vector<Registration>& table)
{
    for (const Registration& r : table)
        EXPECT_EQ(names().RegisterName(r.name, r.kind, true), r.identifier) << r.name << " kind " << r.kind;
}

} // namespace

TEST_F(McuNameCheckerTest, PrefixCleaningTruncationAndSuffixes)
{
    registerAll(kpTable);
    // The later registration of a key replaces the look-up; the other kind keeps its own.
    EXPECT_EQ(names().GetName("SetGain", 0), "kp_SetGain_2");
    EXPECT_EQ(names().GetName("SetGain", 2), "kp_SetGain_1");
    EXPECT_EQ(names().GetName("Gain Stage+", 0), "kp_Gain_Staget");
    EXPECT_EQ(names().GetName(long2, 0).size(), 31u);
}

TEST_F(McuNameCheckerTest, ResetGivesTheSameIdentifiersInTheSameOrder)
{
    registerAll(kpTable);
    names().Reset();
    EXPECT_EQ(names().GetName("a*b", 0), "<Not Found: a*b>");
    registerAll(kpTable);
}

TEST_F(McuNameCheckerTest, SuffixCutsTheBaseAndRestartsPerRegistration)
{
    resetNames("kp_", 8);
    registerAll({{"Integrator", 0, "kp_Integ"},
                 {"Integral", 0, "kp_Int_1"},
                 {"Integer", 0, "kp_Int_2"},
                 {"Integ", 0, "kp_Int_3"},
                 // No truncation needed: the suffix goes on the whole base.
                 {"ab", 0, "kp_ab"},
                 {"ab", 1, "kp_ab_1"}});
}

TEST_F(McuNameCheckerTest, LengthsBelowASuffixAreRaisedToTheSmallestAccepted)
{
    resetNames("kp_", 2);
    EXPECT_EQ(names().GetTruncateLength(), McuNameChecker::MinimumTruncateLength);
    EXPECT_EQ(names().RegisterName("Integrator", 0), "kp_Integ");
    EXPECT_EQ(names().RegisterName("Integral", 0), "kp_Int_1");
    resetNames("kp_", -1);
    EXPECT_EQ(names().GetTruncateLength(), -1);
    EXPECT_EQ(names().RegisterName(long1, 0), "kp_" + long1);
}

TEST_F(McuNameCheckerTest, EmptyPrefix)
{
    resetNames("", 31);
    EXPECT_EQ(names().RegisterName("3dB", 0), "_3dB");
    // The counter is the process's: whichever test ran first, two empty results count on by one.
    const std::string first = names().RegisterName("-%&", 0);
    const std::string second = names().RegisterName("()", 1);
    std::smatch m1, m2;
    const std::regex form("Name_([0-9]+)");
    ASSERT_TRUE(std::regex_match(first, m1, form)) << first;
    ASSERT_TRUE(std::regex_match(second, m2, form)) << second;
    EXPECT_EQ(std::stoi(m2[1]), std::stoi(m1[1]) + 1);
    // Reset does not restart it.
    names().Reset();
    std::smatch m3;
    const std::string third = names().RegisterName("?", 0);
    ASSERT_TRUE(std::regex_match(third, m3, form));
    EXPECT_EQ(std::stoi(m3[1]), std::stoi(m2[1]) + 1);
}

TEST_F(McuNameCheckerTest, NamesOfCAndOfTheIncludedHeadersTakeTheNumberedForm)
{
    resetNames("", 31);
    registerAll({{"defined", 3, "defined_1"},
                 {"main", 3, "main_1"},
                 {"EXIT_SUCCESS", 3, "EXIT_SUCCESS_1"},
                 {"powl", 3, "powl_1"},
                 {"_Exit", 3, "_Exit_1"},
                 // Reserved by their form: only the plain form is refused, so the numbering ends.
                 {"__x", 3, "__x_1"},
                 {"__x", 3, "__x_2"},
                 {"_Q", 2, "_Q_1"},
                 {"_q", 2, "_q"},
                 {"_3dB", 2, "_3dB"}});
    // With a prefix none of these is taken.
    resetNames("kp_", 31);
    registerAll({{"main", 3, "kp_main"}, {"__x", 3, "kp___x"}});
}

TEST_F(McuNameCheckerTest, ClaimedNamesKeepTheirIdentifiersForTheirOwnRegistration)
{
    resetNames("kp_", 8);
    names().ClaimNames({"Byte", "SetCapValue", "SetCapVolume"}, 1);
    // The claims are cut and numbered among themselves in their order: kp_Byte, kp_SetCa, kp_Set_1.
    registerAll({{"Byte", 3, "kp_Byt_1"},
                 {"SetCapValue", 3, "kp_Set_2"},
                 {"SetCapValue", 1, "kp_SetCa"},
                 {"SetCapVolume", 1, "kp_Set_1"},
                 {"Byte", 1, "kp_Byte"},
                 // A later registration of a claimed key is numbered as any other.
                 {"Byte", 1, "kp_Byt_2"}});
    EXPECT_EQ(names().GetName("Byte", 3), "kp_Byt_1");
    EXPECT_EQ(names().GetName("Byte", 1), "kp_Byt_2");
    // Reset forgets the claims.
    names().Reset();
    EXPECT_EQ(names().RegisterName("Byte", 3), "kp_Byte");
}

TEST_F(McuNameCheckerTest, UnknownNamesAndTheKeyHoldsThePrefix)
{
    EXPECT_EQ(names().GetName("Foo", 1), "<Not Found: Foo>");
    names().RegisterName("Foo", 1);
    EXPECT_EQ(names().GetName("Foo", 1), "kp_Foo");
    EXPECT_EQ(names().GetName("Foo", 0), "<Not Found: Foo>");
    EXPECT_EQ(names().GetName("foo", 1), "<Not Found: foo>");
    // A different prefix after the registration finds nothing.
    options().SetPrefix("xy_");
    McuNameChecker other;
    other.Reset();
    EXPECT_EQ(other.GetName("Foo", 1), "<Not Found: Foo>");
}

TEST(MakeCIdentifierTest, OneCasePerRule)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b  c", "a_b__c"},  // blanks
        {"3dB", "_3dB"},       // leading digit
        {" 3dB", "_3dB"},      // a blank is no digit
        {"!@$*+\\", "laSxt_"}, // replacements in order
        {"x-y.z(1)", "xyz1"},  // removals
        {"-3dB", "_3dB"},      // a removed first character leaves a digit in front
        {"\xb5V", "V"},        // 8-bit characters are removed
        {"Gain_2", "Gain_2"},  // already an identifier
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeCIdentifier(c.in), c.out) << c.in;
    EXPECT_EQ(MakeCIdentifier("").rfind("Name_", 0), 0u);
}
