/*
 * Feeds small library texts to McuApi and checks what the parser makes of them: groups, their
 * calls, conditions, properties and dependencies, and the error text of a failed load. Three tests
 * share kLibrary but parse it into their own McuApi, so no state passes between them. The
 * dependency manager and the body line splitter are tested by themselves. The naming test
 * registers names in a table that outlives the registering objects, so there the order of
 * registration matters.
 */
#include "McuTestSupport.h"

#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"

using namespace mcutest;

namespace {

// SetValue packs in the awkward markers, and its parameter a[2] also puts square brackets in the
// declaration. The tests address groups and calls by position, so a function inserted ahead of
// these shifts their indexes.
const std::string kLibrary = "/*****\n * Banner of group one\n *****/\n"
                             "//BEGINGROUP <Primary Configuration>\n"
                             "//BEGINFUNCTION\n"
                             "//ApiOutputCondition[PrimaryConfigEnabled]\n"
                             "/*\n   Returns the stream.\n*/\n"
                             "DataType::Byte* GetPrimaryConfigData(DataType::Chip nChip)\n"
                             "{\n"
                             "   return ApiData::apiPrimaryConfigData[nChip];\n"
                             "}\n"
                             "//ENDFUNCTION\n"
                             "//BEGINFUNCTION\n"
                             "//ApiOutputCondition[!CRC16Enabled] \n"
                             "//ApiOutputCondition[!!ReconfigEnabled]\n"
                             "//ApiOutputCondition[ RequiredByCAM]\n"
                             "//ApiOutputCondition[RequiredByCAM]\n"
                             "//ApiProperty[CAMInstanceFunction]\n"
                             "//ApiProperty[Static]\n"
                             "//ApiDependency[CoreClockAPI]\n"
                             "//ApiDependency[IOMuxPadAPI]\n"
                             "//ApiDependency[Other]\n"
                             "/* Sets a value. */\n"
                             "void SetValue(DataType::CAM nCAM, int a[2])\n"
                             "{\n"
                             "\tint x = a[0];\n"
                             "//ApiBeginCondition[CRC16Enabled]\n"
                             "\tx++;\n"
                             "//ApiEndCondition\n"
                             "}\n"
                             "\n"
                             "//ENDFUNCTION\n"
                             "//ENDGROUP\n"
                             "/*****\n * Banner of group two\n *****/\n"
                             "//BEGINGROUP <CAM Functions>\n"
                             "//BEGINFUNCTION\n"
                             "/* Limits. */\n"
                             "DataType::Fixed Limit(DataType::Fixed v)\n"
                             "{\n"
                             "   return v;\n"
                             "}\n"
                             "//ENDFUNCTION\n"
                             "//ENDGROUP\n";

// Joins groups and calls in parse order, so one comparison covers names, order and membership. A
// group without calls still shows, as "G:;".
std::string callNames(const McuApi& api)
{
    std::string s;
    for (const auto& g : api.GetGroups()) {
        s += g->GetName() + ":";
        for (const auto& c : g->GetCalls())
            s += " " + c->GetName();
        s += ";";
    }
    return s;
}

} // namespace

TEST(McuApiTest, GroupsCallsAndTheirTexts)
{
    McuApi api(kLibrary, "fixture.c");
    ASSERT_TRUE(api.IsValid()) << api.GetLoadError();
    EXPECT_EQ(callNames(api), "Primary Configuration: GetPrimaryConfigData SetValue;CAM Functions: Limit;");
    const McuApiCall& get = *api.GetGroups()[0]->GetCalls()[0];
    EXPECT_EQ(get.GetParsedDescription(), "Returns the stream.");
    EXPECT_EQ(get.GetParsedDeclaration(),
              "DataType::Byte* ApiCall::GetPrimaryConfigData(DataType::Chip nChip)");
    EXPECT_EQ(get.GetParsedBody(), "   return ApiData::apiPrimaryConfigData[nChip];\n");
    // Resolved texts are empty until prepared.
    EXPECT_EQ(get.GetDeclaration(), "");
    EXPECT_TRUE(get.GetBodyLines().empty());
    const McuApiCall& set = *api.GetGroups()[0]->GetCalls()[1];
    EXPECT_EQ(set.GetParsedDeclaration(), "void ApiCall::SetValue(DataType::CAM nCAM, int a[2])");
    // Condition markers inside a body stay in the parsed text. They do not join the output
    // conditions, which the next test counts as four without this block.
    EXPECT_EQ(set.GetParsedBody(),
              "\tint x = a[0];\n//ApiBeginCondition[CRC16Enabled]\n\tx++;\n//ApiEndCondition\n");
}

TEST(McuApiTest, ConditionsPropertiesAndDependencies)
{
    McuApi api(kLibrary, "fixture.c");
    const McuApiCall& get = *api.GetGroups()[0]->GetCalls()[0];
    ASSERT_EQ(get.GetOutputConditions().size(), 1u);
    EXPECT_EQ(get.GetOutputConditions()[0]->GetType(), McuApiCondition::PrimaryConfigEnabled);
    EXPECT_FALSE(get.GetProperties().IsCAMInstanceFunction());

    const McuApiCall& set = *api.GetGroups()[0]->GetCalls()[1];
    const auto& conds = set.GetOutputConditions();
    ASSERT_EQ(conds.size(), 4u);
    // One row per marker of SetValue, in source order. RequiredByCAM gives NoFlag just as
    // unrecognised text does, and only its kind 1 tells the two apart. Two exclamation marks do
    // not cancel out, so !!ReconfigEnabled is still negated.
    const struct
    {
        int type, kind;
        bool negated;
    } expected[] = {
        {McuApiCondition::CRC16Enabled, 0, true},    // trailing blank after "]" is harmless
        {McuApiCondition::ReconfigEnabled, 0, true}, // every "!" removed
        {McuApiCondition::NoFlag, 0, false},         // a blank inside the brackets matches nothing
        {McuApiCondition::NoFlag, 1, false},
    };
    for (size_t i = 0; i < conds.size(); ++i) {
        EXPECT_EQ(conds[i]->GetType(), expected[i].type) << i;
        EXPECT_EQ(conds[i]->GetKind(), expected[i].kind) << i;
        EXPECT_EQ(conds[i]->IsNegated(), expected[i].negated) << i;
        EXPECT_EQ(conds[i]->GetOwner(), &set);
    }
    EXPECT_TRUE(set.GetProperties().IsCAMInstanceFunction());
    ASSERT_EQ(set.GetDependencies().size(), 3u);
    EXPECT_EQ(set.GetDependencies()[0].GetType(), 0);
    EXPECT_EQ(set.GetDependencies()[1].GetType(), 1);
    EXPECT_EQ(set.GetDependencies()[2].GetType(), 2);
    EXPECT_TRUE(set.HasDependency(0));
    EXPECT_FALSE(get.HasDependency(0));
}

TEST(McuApiTest, FindCallAndTheUsedSet)
{
    McuApi api(kLibrary, "fixture.c");
    // The preset value shows that a failed look-up leaves the argument alone, while a hit
    // overwrites it.
    std::string group = "untouched";
    EXPECT_EQ(api.FindCall("Nothing", group), nullptr);
    EXPECT_EQ(group, "untouched");
    ASSERT_NE(api.FindCall("Limit", group), nullptr);
    EXPECT_EQ(group, "CAM Functions");
    EXPECT_EQ(api.FindCall("SetValue", group)->GetName(), "SetValue");
    EXPECT_EQ(group, "Primary Configuration");
    EXPECT_TRUE(api.IsApiCall("GetPrimaryConfigData"));
    EXPECT_FALSE(api.IsApiCall("getprimaryconfigdata"));
    EXPECT_EQ(api.GetGroups()[1]->FindCall("SetValue"), nullptr);

    // MarkUsed does not check the name against the library, so IsUsed says that a name was marked,
    // not that such a call exists.
    api.MarkUsed("NoSuchCall");
    api.MarkUsed("Limit");
    EXPECT_TRUE(api.IsUsed("NoSuchCall"));
    EXPECT_TRUE(api.IsUsed("Limit"));
    EXPECT_FALSE(api.IsUsed("SetValue"));
    api.ClearUsed();
    EXPECT_FALSE(api.IsUsed("Limit"));
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F under one suite name.
class McuApiNamesTest : public McuFixture
{
};

TEST_F(McuApiNamesTest, RegistrationOrderDecidesTheSuffix)
{
    // A library function named like a data name, and one whose cut name meets a data type's.
    McuApi api("//BEGINGROUP <G>\n//BEGINFUNCTION\n/* d */\nvoid apiInvalid(void)\n{\n}\n//ENDFUNCTION\n"
               "//BEGINFUNCTION\n/* d */\nvoid Frequent(void)\n{\n}\n//ENDFUNCTION\n//ENDGROUP\n",
               "fixture.c");
    ASSERT_TRUE(api.IsValid()) << api.GetLoadError();
    // The type and enumeration tables are locals, yet their names are looked up after the lambda
    // returns, so registration must store them elsewhere. Types go first and library calls last,
    // which settles who keeps the plain name.
    auto registerAll = [&api] {
        McuApiDataTypes types;
        McuApiEnumerations enums;
        types.RegisterNames();
        enums.RegisterNames();
        api.RegisterApiDataNames();
        for (const auto& g : api.GetGroups())
            g->RegisterApiCallNames();
    };
    registerAll();
    // The data name came first; the function's later registration of the same key holds the look-up.
    EXPECT_EQ(names().GetName("apiInvalid", 1), "kp_apiInvalid_1");
    EXPECT_EQ(names().GetName("Frequent", 1), "kp_Frequent");
    // With 8 characters allowed, kp_Frequency and kp_Frequent both cut to kp_Frequ. The data type
    // came first and keeps it; the function is cut further, to kp_Fre, so that the suffix _1 still
    // fits in 8.
    resetNames("kp_", 8);
    registerAll();
    EXPECT_EQ(names().GetName("Frequency", 1), "kp_Frequ");
    EXPECT_EQ(names().GetName("Frequent", 1), "kp_Fre_1");
    const std::vector<std::string>& data = McuApi::GetApiDataNames();
    ASSERT_EQ(data.size(), 21u);
    EXPECT_EQ(data[0], "apiSynchByte");
    EXPECT_EQ(data[1], "apiInvalid");
    EXPECT_EQ(data[20], "apiClockPowerByte");
}

TEST(McuApiTest, DependencyManager)
{
    McuApiDependencyManager m;
    m.Require(2);
    EXPECT_TRUE(m.IsRequired(2));
    EXPECT_FALSE(m.IsRequired(0));
    m.Reset();
    EXPECT_FALSE(m.IsRequired(2));
}

TEST(McuApiTest, SplitBodyLines)
{
    // The smallest indentation is cut from the lines, and a tab counts as three blanks: in the
    // first row the lines have 3 and 6, so 3 are cut and y keeps 3. In the second row b lowers the
    // cut from 6 to 4, which leaves a with 2. Text after the last line feed is dropped, so a body
    // has to end with one.
    const struct
    {
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {"\tx = 1;\n\t\ty = 2;\n", {"x = 1;", "   y = 2;"}},
        // The first line sets the indentation whatever it holds; later blank lines do not lower it.
        {"      a;\n  \n    b;\n", {"  a;", " ", "b;"}},
        {"    a;\n\n    b;\n", {"a;", "", "b;"}},
        {"  a;\n  b;\ntail without line feed", {"a;", "b;"}},
        {"   \n      a;\n", {" ", "   a;"}},
        {" \t x\n", {"x"}},
    };
    for (const auto& c : cases) {
        // The old entry must vanish, as the result replaces what the vector held.
        std::vector<std::string> lines = {"old"};
        SplitBodyLines(c.body, lines);
        EXPECT_EQ(lines, c.lines) << c.body;
    }
}

TEST(McuApiTest, MalformedTextsReportTheirLineAndSpareTheNextFunction)
{
    const std::string good =
        "//BEGINFUNCTION\n/* Good. */\nvoid Good(void)\n{\n   return;\n}\n//ENDFUNCTION\n";
    const struct
    {
        std::string broken;
        int line; // of the marker at fault, in the whole text
    } cases[] = {
        {"//BEGINFUNCTION\n/* No end. */\nvoid Bad(void)\n{\n}\n", 2},
        {"//BEGINFUNCTION\n//ApiOutputCondition[ReconfigEnabled\n/* d */\nvoid Bad(int a[2])\n{\n}\n"
         "//ENDFUNCTION\n",
         3},
        {"//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction\n/* d */\nvoid Bad(void)\n{\n}\n//ENDFUNCTION\n",
         3},
        {"//BEGINFUNCTION\nvoid Bad(void)\n{\n}\n//ENDFUNCTION\n", 2},
        {"//BEGINFUNCTION\n/* d */\nvoid Bad\n{\n}\n//ENDFUNCTION\n", 2},
        {"//BEGINFUNCTION\n/* d */\nvoid Bad(void)\n   return;\n//ENDFUNCTION\n", 2},
        {"//BEGINFUNCTION\n/* d */\nvoid Bad(void)\n{\n//ApiBeginCondition[CRC16Enabled]\n}\n//ENDFUNCTION\n",
         6},
        {"//BEGINFUNCTION\n/* d */\nvoid Bad(void)\n{\n//ApiBeginCondition[CRC16Enabled] "
         "x\n//ApiEndCondition\n}\n"
         "//ENDFUNCTION\n",
         6},
        {"//BEGINFUNCTION\n/* d */\nvoid Bad(void)\n{\n//ApiEndCondition\n}\n//ENDFUNCTION\n", 6},
    };
    for (const auto& c : cases) {
        const std::string text = "//BEGINGROUP <G>\n" + c.broken + good + "//ENDGROUP\n";
        McuApi api(text, "lib.c");
        EXPECT_FALSE(api.IsValid()) << c.broken;
        EXPECT_NE(api.GetLoadError().find("lib.c"), std::string::npos) << api.GetLoadError();
        EXPECT_NE(api.GetLoadError().find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << c.broken << "\n"
            << api.GetLoadError();
        ASSERT_EQ(api.GetGroups().size(), 1u) << c.broken;
        ASSERT_EQ(callNames(api), "G: Good;") << c.broken;
        const McuApiCall& next = *api.GetGroups()[0]->GetCalls()[0];
        EXPECT_EQ(next.GetParsedDeclaration(), "void ApiCall::Good(void)");
        EXPECT_EQ(next.GetParsedBody(), "   return;\n");
    }
    // A group without its end: the next group is read on its own.
    McuApi groups("//BEGINGROUP <Open>\n" + good + "//BEGINGROUP <G>\n" + good + "//ENDGROUP\n", "lib.c");
    // Open is dropped whole, with the well-formed function inside it, and the fault is reported at
    // its opening marker. Good is still listed because G holds a second copy.
    EXPECT_FALSE(groups.IsValid());
    EXPECT_NE(groups.GetLoadError().find("line 1:"), std::string::npos) << groups.GetLoadError();
    EXPECT_EQ(callNames(groups), "G: Good;");
}

TEST(McuApiTest, EmptyOrGrouplessTextIsAFailure)
{
    for (const std::string text :
         {"", "int main(void) { return 0; }\n", "x\0//BEGINGROUP <G>\n//ENDGROUP\n"}) {
        McuApi api(text, "lib.c");
        EXPECT_FALSE(api.IsValid());
        EXPECT_NE(api.GetLoadError().find("lib.c"), std::string::npos);
        EXPECT_FALSE(api.IsApiCall("Good"));
    }
    // Carriage returns are removed; text after a NUL is not read.
    const char lit[] = "//BEGINGROUP <G>\r\n//ENDGROUP\r\n\0//BEGINGROUP <H>\n//ENDGROUP\n";
    // The length is passed because a string built from the pointer alone would stop at the NUL.
    // One is subtracted to leave out the literal's own terminator.
    const std::string withNul(lit, sizeof lit - 1);
    McuApi api(withNul, "lib.c");
    EXPECT_TRUE(api.IsValid()) << api.GetLoadError();
    EXPECT_EQ(callNames(api), "G:;");
}
