/*
 * These tests follow the code section of a CAM from its text to the functions a design selects.
 * McuProgrammable parses and writes the CCODE: section, keeping prototypes and function lists as
 * raw text. McuMethod takes a prototype apart, McuFunctionBank collects the functions of several
 * CAM types and gives them unique names, and McuCode builds groups and function sets from the
 * parsed section and the bank. McuMethodState carries the selection as text. The bank is one
 * shared object, so the order is to parse, set the current CAM, add its functions and only then
 * build the code model.
 */
#include "cam/McuProgrammable.h"
#include "CamTestSupport.h"
#include "foundation/Singleton.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunction.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuMethod.h"
#include "mcucode/McuMethodState.h"

#include <gtest/gtest.h>

namespace {

// Parse starts after the CCODE: keyword, so the helper moves the reader past it first. The reader
// belongs to the caller, who can then look at the errors it collected.
bool parseSection(McuProgrammable& m, const std::string& text, cStdioFileArray& reader)
{
    loadText(reader, text);
    EXPECT_TRUE(skipPast(reader, "CCODE:"));
    ip_parse parser(KeywordTable, " \t");
    return m.Parse(reader, parser);
}

bool parseSection(McuProgrammable& m, const std::string& text)
{
    cStdioFileArray reader;
    return parseSection(m, text, reader);
}

// Parses the section a model wrote.
bool parseWritten(const std::vector<std::string>& written, McuProgrammable& back)
{
    cStdioFileArray reader;
    loadEntries(reader, written);
    // A missing keyword is returned as a failure, so the caller's own ASSERT reports it.
    if (!skipPast(reader, "CCODE:"))
        return false;
    ip_parse parser(KeywordTable, " \t");
    return back.Parse(reader, parser);
}

// The bank is shared by the whole process, and the unique names depend on what it already holds.
// It is emptied before each test so that the numbering starts afresh, and afterwards so that
// nothing is left for other tests.
class McuBankTest : public ::testing::Test
{
protected:
    void SetUp() override { bank().RemoveAll(); }
    void TearDown() override { bank().RemoveAll(); }
    static McuFunctionBank& bank() { return *Singleton<McuFunctionBank>::Instance(); }
};

} // namespace

TEST(McuProgrammableTest, ReadsFixture)
{
    McuProgrammable m;
    ASSERT_TRUE(parseSection(m, fixtureText("ccode.txt"))) << m.GetErrorText();
    ASSERT_EQ(m.GetCodeGroupCount(), 2);
    EXPECT_EQ(m.GetCodeGroupName(0), "Gain Group");
    EXPECT_EQ(m.GetCodeGroupName(1), "Spare");
    EXPECT_TRUE(m.GetCodeGroup(1).entries.empty());

    // Selecting a group starts a walk through its function sets. Each GetNextFunction call then
    // gives the next one, and false after the last.
    m.SelectCodeGroup("Gain Group");
    std::string name, text;
    ASSERT_TRUE(m.GetNextFunction(name, text));
    EXPECT_EQ(name, "Gain Control");
    // The comment line is kept in the text, so that writing the section gives it back. It is
    // dropped only when the text is split into function names.
    EXPECT_EQ(text, "SetGain GetGain\n// old: SetOffset\nReset\n");
    ASSERT_TRUE(m.GetNextFunction(name, text));
    EXPECT_EQ(name, "Empty");
    EXPECT_EQ(text, "");
    EXPECT_FALSE(m.GetNextFunction(name, text));
    m.SelectCodeGroup("gain group");
    // Group names are compared with case. Had "gain group" matched, the walk would have started
    // again and returned a function.
    EXPECT_FALSE(m.GetNextFunction(name, text));

    ASSERT_EQ(m.GetUtilityFunctionCount(), 3);
    McuProgrammable::UtilityFunction f = m.GetUtilityFunction(0);
    EXPECT_EQ(f.prototype, "SetGain(DataType::Byte value) : void");
    EXPECT_EQ(f.description, "Sets the gain.\n");
    EXPECT_EQ(f.body, "  ApiCall::Write(value);\n  return;\n");
    EXPECT_EQ(m.GetUtilityFunction(1).description, "");
    // The prototype is stored as written, with its closing semicolon. McuMethod is the one that
    // accepts the semicolon and leaves it out.
    EXPECT_EQ(m.GetUtilityFunction(2).prototype, "Reset() : void;");
}

TEST(McuProgrammableTest, WriteAndParseAgainGivesTheSameModel)
{
    McuProgrammable m;
    ASSERT_TRUE(parseSection(m, fixtureText("ccode.txt")));
    std::vector<std::string> out;
    m.Write(out);
    EXPECT_EQ(out.front(), "//---------------------------------------------\n");
    EXPECT_EQ(out[1], "CCODE:\n");

    McuProgrammable back;
    ASSERT_TRUE(parseWritten(out, back)) << back.GetErrorText();
    std::vector<std::string> again;
    back.Write(again);
    // Equal text after a second write shows that nothing was lost or changed by parsing. The
    // fields compared below guard against a loss that both writes would share.
    EXPECT_EQ(again, out);
    ASSERT_EQ(back.GetCodeGroupCount(), 2);
    EXPECT_EQ(back.GetCodeGroup(0).entries[0].text, m.GetCodeGroup(0).entries[0].text);
    EXPECT_EQ(back.GetUtilityFunction(0).body, m.GetUtilityFunction(0).body);
}

// Group names that a bare word would not give back are written between quotes: an empty one, one with a
// blank, a keyword; one that reads back bare stays bare.
TEST(McuProgrammableTest, GroupNamesReadBackAsTheyWere)
{
    for (const char* written : {"CODEGROUP: \"\"", "CODEGROUP: \"Gain Group\"", "CODEGROUP: plain",
                                "CODEGROUP: \"ENDCODEGROUP:\""}) {
        SCOPED_TRACE(written);
        McuProgrammable m;
        ASSERT_TRUE(
            parseSection(m, std::string("CCODE:\n") + written +
                                "\nFUNCTIONSET: s\nSetGain\nENDFUNCTIONSET:\nENDCODEGROUP:\nENDCCODE:\n"))
            << m.GetErrorText();
        std::vector<std::string> out;
        m.Write(out);
        // The entry may run on past the group's line, so only the part before the first line break
        // is compared.
        EXPECT_EQ(out[2].substr(0, out[2].find('\n')), written);
        McuProgrammable back;
        ASSERT_TRUE(parseWritten(out, back)) << back.GetErrorText();
        ASSERT_EQ(back.GetCodeGroupCount(), 1);
        // The name is compared without its quotes. The quoted ENDCODEGROUP: is the hard case,
        // since as a bare word it would end the group.
        EXPECT_EQ(back.GetCodeGroupName(0), m.GetCodeGroupName(0));
        ASSERT_EQ(back.GetCodeGroup(0).entries.size(), 1u);
        EXPECT_EQ(back.GetCodeGroup(0).entries[0].name, "s");
    }
}

TEST(McuProgrammableTest, EmptySection)
{
    McuProgrammable m;
    // A section with nothing between its keywords is valid and gives an empty model, not an error.
    EXPECT_TRUE(parseSection(m, "CCODE:\nENDCCODE:\n"));
    EXPECT_EQ(m.GetCodeGroupCount(), 0);
    EXPECT_EQ(m.GetUtilityFunctionCount(), 0);
}

TEST(McuProgrammableTest, StrayWordsOnThePrototypeLine)
{
    // The first word is taken unseen, five more are tolerated, a sixth fails.
    McuProgrammable six;
    EXPECT_TRUE(parseSection(six,
                             "CCODE:\nFUNCTIONS:\nFUNCTION: f(int a) : unsigned long int x\nENDFUNCTION:\n"
                             "ENDFUNCTIONS:\nENDCCODE:\n"))
        << six.GetErrorText();
    // This text differs from the one above only by the final y, so that word alone makes it fail.
    // The message speaks of the keywords that may follow because the surplus word is met where one
    // of them should stand.
    McuProgrammable seven;
    EXPECT_FALSE(parseSection(seven,
                              "CCODE:\nFUNCTIONS:\nFUNCTION: f(int a) : unsigned long int x y\nENDFUNCTION:\n"
                              "ENDFUNCTIONS:\nENDCCODE:\n"));
    EXPECT_EQ(seven.GetErrorText(),
              "CCODE: is not correctly formatted, expecting tokens DESCRIPTION:, BODY:, or "
              "ENDFUNCTION: at this point.\n");
}

TEST(McuProgrammableTest, BrokenSections)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::string message;
    };
    const Case cases[] = {
        {"stray word", "NOTES:\nENDCCODE:\n",
         "CCODE: is not correctly formatted, expecting tokens ENDCCODE:, CODEGROUP:, or FUNCTIONS: at this "
         "point.\n"},
        {"old keyword", "UTLFUNCTIONS:\nENDCCODE:\n",
         "CCODE: is not correctly formatted, expecting tokens ENDCCODE:, CODEGROUP:, or FUNCTIONS: at this "
         "point.\n"},
        {"bad group entry", "CODEGROUP: g\nFUNCTION: x() : void\nENDCODEGROUP:\nENDCCODE:\n",
         "File test.cam:  Expected token FUNCTIONSET: or ENDCODEGROUP:."},
        {"bad function list", "FUNCTIONS:\nBODY:\nENDFUNCTIONS:\nENDCCODE:\n",
         "File test.cam:  Expected token FUNCTION: or ENDFUNCTIONS:."},
        {"open text block", "CODEGROUP: g\nFUNCTIONSET: s\nSetGain\n",
         "Premature end of file reached, line 5. \nFile test.cam:  Expected token ENDFUNCTIONSET:."},
        // A design keeps the selection of a set's functions by the set's name.
        {"function set without a name",
         "CODEGROUP: g\nFUNCTIONSET:   \nSetGain\nENDFUNCTIONSET:\nENDCODEGROUP:\nENDCCODE:\n",
         "File test.cam line 3:  FUNCTIONSET: has no name."},
    };
    for (const Case& c : cases) {
        McuProgrammable m;
        cStdioFileArray reader;
        // Each case is put behind the CCODE: line, so line numbers in the messages are one higher
        // than a count within the body alone.
        EXPECT_FALSE(parseSection(m, std::string("CCODE:\n") + c.body, reader)) << c.name;
        EXPECT_EQ(m.GetErrorText(), c.message) << c.name;
        EXPECT_FALSE(reader.GetErrors().empty()) << c.name;
    }
}

TEST(McuMethodTest, Prototypes)
{
    struct Case
    {
        const char* text;
        int result;
        const char* name;
        const char* returnType;
        int parameters;
    };
    // The result code tells where a prototype broke: 1 for no opening bracket, 2 for no name, 3
    // for no closing bracket, 5 for an empty parameter, 6 for no colon and 7 for no return type.
    // An explicit void counts as one parameter, while empty brackets give none.
    const Case cases[] = {
        {"SetGain(DataType::Byte value) : void", 0, "SetGain", "void", 1},
        {"Reset() : void;", 0, "Reset", "void", 0},
        {"Scale(unsigned char x, DataType::Fixed k) : DataType::Fixed", 0, "Scale", "DataType::Fixed", 2},
        {"Init(void) : void", 0, "Init", "void", 1},
        {"f(int a, ) : void", 5, "", "", 0},
        {"f(int a) void", 6, "", "", 0},
        {"(int a) : void", 2, "", "", 0},
        {"f int", 1, "", "", 0},
        {"f(int a : void", 3, "", "", 0},
        {"f(int a) :", 7, "", "", 0},
    };
    for (const Case& c : cases) {
        McuMethod m(c.text);
        EXPECT_EQ(m.GetResultCode(), c.result) << c.text;
        // After a failure only the code is checked; the names in those rows are placeholders.
        if (c.result != 0)
            continue;
        EXPECT_EQ(m.GetName(), c.name) << c.text;
        EXPECT_EQ(m.GetReturnType(), c.returnType) << c.text;
        EXPECT_EQ(m.GetParameterCount(), c.parameters) << c.text;
    }
    std::string type, name;
    McuMethod scale("Scale(unsigned char x, DataType::Fixed k) : DataType::Fixed");
    ASSERT_TRUE(scale.GetParameter(0, type, name));
    // The last word is the parameter's name and all words before it form the type. A lone void is
    // all type, so its name is empty.
    EXPECT_EQ(type, "unsigned char");
    EXPECT_EQ(name, "x");
    McuMethod init("Init(void) : void");
    ASSERT_TRUE(init.GetParameter(0, type, name));
    EXPECT_EQ(type, "void");
    EXPECT_EQ(name, "");
}

TEST(McuMethodStateTest, TextFormAndCombinations)
{
    McuMethodState s;
    s.SetState("Gain Control", "SetGain", 1);
    // Blanks are written as %20 and turned back when read. A name that already contains %20
    // therefore returns with a blank, as the lookup of "Set Corner" shows.
    s.SetState("Filter", "Set%20Corner", 0);
    std::string text;
    s.Write(text);
    McuMethodState back;
    back.Read(text);
    EXPECT_EQ(back.GetState("Gain Control", "SetGain"), 1);
    EXPECT_EQ(back.GetState("Filter", "Set Corner"), 0);
    EXPECT_EQ(back.GetState("Filter", "none"), -1);
    EXPECT_NE(text.find("Gain%20Control SetGain 1\n"), std::string::npos);
    // The text begins with the number of entries on a line of its own, followed by one line each
    // for set, function and state.
    EXPECT_EQ(text.substr(0, 2), "2\n");

    McuMethodState shortText;
    // The count promises two entries but the text holds one. Reading stops where the text ends and
    // adds no blank entry to make up the number.
    shortText.Read("2 A B 1");
    EXPECT_EQ(shortText.GetCount(), 1u);
    EXPECT_EQ(shortText.GetState("A", "B"), 1);
    EXPECT_EQ(shortText.GetState("", ""), -1);
    McuMethodState notNumber;
    notNumber.Read("x A B 1");
    EXPECT_EQ(notNumber.GetCount(), 0u);
    McuMethodState huge;
    // The announced count is only an upper bound: two billion still gives the single entry that is
    // there. A count that is no number, as above, gives none.
    huge.Read("2000000000 A B 1");
    EXPECT_EQ(huge.GetCount(), 1u);

    McuMethodState c;
    // The combined state is -1 with no entries, 1 or 0 if all entries agree on that value, and 2
    // if they differ.
    EXPECT_EQ(c.GetCombinedState(), -1);
    c.SetState("s", "a", 1);
    c.SetState("s", "b", 1);
    EXPECT_EQ(c.GetCombinedState(), 1);
    c.SetState("s", "b", 0);
    EXPECT_EQ(c.GetCombinedState(), 2);
    // Setting all to 2 changes nothing, since mixed describes several functions together and is no
    // choice for a single one. Setting all to 0 does take effect.
    c.SetAllStates(2);
    EXPECT_EQ(c.GetState("s", "b"), 0);
    c.SetAllStates(0);
    EXPECT_EQ(c.GetCombinedState(), 0);

    McuMethodState target;
    target.SetState("s", "a", -1);
    target.SetState("s", "b", 1);
    McuMethodState other;
    other.SetState("s", "a", 1);
    other.SetState("s", "b", 0);
    other.SetState("s", "z", 1);
    // Merging goes through the target's entries only. An unknown -1 takes the other's value, 1
    // against 0 becomes 2 for mixed, and "z", which only the other side has, is not added.
    target.MergeFrom(other);
    EXPECT_EQ(target.GetState("s", "a"), 1);
    EXPECT_EQ(target.GetState("s", "b"), 2);
    EXPECT_EQ(target.GetState("s", "z"), -1);
    McuMethodState apply;
    apply.SetState("s", "a", 2);
    apply.SetState("s", "b", 0);
    // Applying copies 0 and 1 but skips 2, so a function shown as mixed keeps its own state: "a"
    // stays 1 while "b" goes from 2 to 0.
    target.ApplyFrom(apply);
    EXPECT_EQ(target.GetState("s", "a"), 1);
    EXPECT_EQ(target.GetState("s", "b"), 0);
}

TEST(McuCodeTest, SplitFunctionNames)
{
    // A line whose slashes are followed by a blank is left out as a comment. The line break at the
    // end of the text yields one more, empty name, so callers have to cope with an empty string.
    EXPECT_EQ(McuCode::SplitFunctionNames("SetGain GetGain\n// old: SetOffset\nReset\n"),
              (std::vector<std::string>{"SetGain", "GetGain", "Reset", ""}));
    // Without a blank after the slashes the word is kept as a name, slashes included.
    EXPECT_EQ(McuCode::SplitFunctionNames("A\n//SetOffset\nB"),
              (std::vector<std::string>{"A", "//SetOffset", "B"}));
}

TEST_F(McuBankTest, UniqueNamesAcrossCamTypes)
{
    McuProgrammable m;
    // The section parses although the second prototype is malformed, because parsing does not
    // check prototypes. The bank leaves that function out, so four CAM types add four functions
    // and not eight.
    ASSERT_TRUE(parseSection(m, "CCODE:\nFUNCTIONS:\nFUNCTION: SetGain(int g) : void\nENDFUNCTION:\n"
                                "FUNCTION: bad prototype\nENDFUNCTION:\nENDFUNCTIONS:\nENDCCODE:\n"));
    const char* keys[] = {"LibA_Gain", "LibB_Gain", "LibC_Gain", "LibD_Gain"};
    for (const char* k : keys) {
        // AddCamFunctions files the functions under the current key, so the key has to be set
        // first.
        bank().SetCurrentCam(k);
        bank().AddCamFunctions(m);
    }
    EXPECT_EQ(bank().GetFunctionCount(), 4u);
    // The first function has a suffix here, while a name used by one type alone has none, as the
    // next test shows. A unique name can thus change when another type is added and should be read
    // only after all of them are in. The suffixes run 1, 2, 4, 7, so they do not count the types.
    EXPECT_EQ(bank().Lookup("LibA_Gain", "SetGain")->GetUniqueName(), "SetGain_1");
    EXPECT_EQ(bank().Lookup("LibB_Gain", "SetGain")->GetUniqueName(), "SetGain_2");
    EXPECT_EQ(bank().Lookup("LibC_Gain", "SetGain")->GetUniqueName(), "SetGain_4");
    EXPECT_EQ(bank().Lookup("LibD_Gain", "SetGain")->GetUniqueName(), "SetGain_7");
    // A key already added adds nothing.
    bank().SetCurrentCam("LibA_Gain");
    bank().AddCamFunctions(m);
    EXPECT_EQ(bank().GetFunctionCount(), 4u);
    EXPECT_EQ(bank().Lookup("LibA_Gain", "bad prototype"), nullptr);
}

TEST_F(McuBankTest, LaterEntryOfTheSameNameWins)
{
    McuProgrammable m;
    ASSERT_TRUE(parseSection(
        m, "CCODE:\nFUNCTIONS:\nFUNCTION: SetGain(int g) : void\nBODY:\nfirst\nENDBODY:\n"
           "ENDFUNCTION:\nFUNCTION: SetGain(int g) : void\nBODY:\nsecond\nENDBODY:\nENDFUNCTION:\n"
           "ENDFUNCTIONS:\nENDCCODE:\n"));
    bank().SetCurrentCam("Lib_X");
    bank().AddCamFunctions(m);
    // The second SetGain of the same CAM type replaces the first and does not count as a clash, so
    // one function remains and its unique name has no suffix.
    EXPECT_EQ(bank().GetFunctionCount(), 1u);
    McuFunction* f = bank().LookupInCurrentCam("SetGain");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetBody(), "second\n");
    EXPECT_EQ(f->GetUniqueName(), "SetGain");
}

TEST_F(McuBankTest, CodeModelSelectsEveryKnownFunction)
{
    McuProgrammable m;
    ASSERT_TRUE(parseSection(m, fixtureText("ccode.txt")));
    // The bank is filled before Build, because the model's sets hold functions that the bank
    // knows.
    bank().SetCurrentCam("Filters_Gain");
    bank().AddCamFunctions(m);
    McuCode code;
    code.Build(m);
    ASSERT_EQ(code.GetGroupCount(), 2);
    // The groups are there after Build, but function sets are visible only once a group is chosen.
    EXPECT_EQ(code.GetFunctionSetCount(), 0);
    code.SetCurrentGroup("Gain Group");
    ASSERT_EQ(code.GetFunctionSetCount(), 2);
    McuVariable* set = code.GetFunctionSet(0);
    // The set's text has two names, a comment line and a third name. The comment and the empty
    // name after the last line break do not become functions.
    ASSERT_EQ(set->GetFunctionCount(), 3);
    EXPECT_EQ(set->GetFunction(0)->GetName(), "SetGain");
    EXPECT_EQ(set->GetFunction(2)->GetName(), "Reset");
    // Functions start out selected, with state 1.
    EXPECT_EQ(set->GetFunctionState("GetGain"), 1);

    McuMethodState all = code.GetMethodState(false);
    // The group's second set, "Empty", has no functions and adds no entries.
    EXPECT_EQ(all.GetCount(), 3u);
    std::string text;
    all.Write(text);
    // The saved state replaces the whole selection when read back.
    McuMethodState saved;
    saved.SetState("Gain Control", "SetGain", 0);
    code.SetMethodState(saved);
    McuMethodState current = code.GetMethodState(true);
    EXPECT_EQ(current.GetState("Gain Control", "SetGain"), 0);
    // Reset is not in the saved state, so it becomes -1 and does not keep its earlier 1.
    EXPECT_EQ(current.GetState("Gain Control", "Reset"), -1);
    McuMethodState restored;
    restored.Read(text);
    code.SetMethodState(restored);
    // The text taken before the change brings the full selection back, which is how a stored
    // selection survives a later one.
    EXPECT_EQ(code.GetMethodState(true).GetState("Gain Control", "Reset"), 1);
    code.SetCurrentGroup("none");
    // Choosing a group that does not exist clears the choice; the earlier group does not stay
    // current.
    EXPECT_EQ(code.GetCurrentGroupName(), "");
}

// A body line longer than the block reader takes whole is refused when read, with its line, rather
// than written back into a block that no longer reads.
TEST(McuProgrammableTest, OverLongBodyLineIsRefusedAtRead)
{
    // Two blanks, 260 letters and a semicolon make 263 characters. The body is the fifth line of
    // the text, counting CCODE: as the first, and the message has to name that line.
    const std::string text = "CCODE:\nFUNCTIONS:\nFUNCTION: F() : void\nBODY:\n  " + std::string(260, 'x') +
                             ";\nENDBODY:\nENDFUNCTION:\nENDFUNCTIONS:\nENDCCODE:\n";
    McuProgrammable m;
    EXPECT_FALSE(parseSection(m, text));
    EXPECT_NE(m.GetErrorText().find("line 5 is longer than 250 characters"), std::string::npos)
        << m.GetErrorText();

    McuProgrammable fits;
    // The 249 letters and the line break come to exactly 250, the longest line that is accepted.
    const std::string ok = "CCODE:\nFUNCTIONS:\nFUNCTION: F() : void\nBODY:\n" + std::string(249, 'x') +
                           "\nENDBODY:\nENDFUNCTION:\nENDFUNCTIONS:\nENDCCODE:\n";
    ASSERT_TRUE(parseSection(fits, ok)) << fits.GetErrorText();
    std::vector<std::string> written;
    fits.Write(written);
    std::string again;
    // The entries are joined into one text, so the section is split into lines again as it would
    // be when read from a file, and the long line meets the length check once more.
    for (const std::string& l : written)
        again += l;
    McuProgrammable back;
    ASSERT_TRUE(parseSection(back, again)) << back.GetErrorText();
    std::vector<std::string> rewritten;
    back.Write(rewritten);
    EXPECT_EQ(written, rewritten);
}
