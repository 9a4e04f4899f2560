/*
 * Pins the behaviour of a collection of named, typed variables and of the text block it is saved
 * as. Tests fill a collection through the Set calls, then look at it directly, at the lines
 * WriteToStringArray gives, or at a second collection filled from those lines. The reader starts
 * after the block's two header lines, so written blocks go through body() before they are read
 * back. Expected checksums come from referenceChecksum(), which shares no code with the class, so
 * an error in the class's own sum cannot hide itself. Positions in a collection count from 1, and
 * 0 stands for "not there".
 */
#include "foundation/core/GenericVariable.h"
#include "foundation/core/ip_parse.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>

namespace {

// The members shared with the equation library keep their widths.
static_assert(std::is_same_v<decltype(GenericVariable::myType), int32_t>);
static_assert(std::is_same_v<decltype(GenericVariable::myInt), int32_t>);
static_assert(std::is_same_v<decltype(GenericVariable::myLong), int32_t>);
static_assert(std::is_same_v<decltype(GenericVariable::myDouble), double>);
static_assert(std::is_same_v<decltype(GenericVariable::myFloat), float>);
static_assert(std::is_same_v<decltype(GenericVariableCollection::myChecksumValid), int32_t>);

// First and last line of a written block. With the SAVED_VARIABLES: line it makes up the two-line
// header, so the first variable stands at index 2 of the written lines.
const std::string kRule = "//----------------------------------------------------\n";

// Independent checksum of a line: 5 * c * c + 3 per character that is not white space.
uint32_t referenceChecksum(const std::string& line)
{
    // Unsigned, so that a long text wraps around modulo 2^32; a signed sum would overflow, which
    // C++ leaves undefined.
    uint32_t sum = 0;
    for (char ch : line) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')
            continue;
        // The cast fixes the sign of high bytes whatever the compiler's plain char is: 0xB5
        // becomes -75 and not 181.
        int32_t c = static_cast<signed char>(ch);
        // For 'a', code 97, this adds 5 * 9409 + 3 = 47048. Even a zero byte adds 3, so a line
        // with any character other than white space has a share in the sum.
        sum += 5u * static_cast<uint32_t>(c * c) + 3u;
    }
    return sum;
}

// Upper-case digits without prefix or leading zeros, as the checksum record holds them; a sum of 0
// gives "0". Eight digits and the terminator fit the buffer easily.
std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// The block's lines after its header, as callers pass them.
std::vector<std::string> body(const std::vector<std::string>& block)
{
    // Needs at least two lines in the block. The closing rule line stays in the result, which does
    // no harm because reading stops at ENDSAVED_VARIABLES:.
    return std::vector<std::string>(block.begin() + 2, block.end());
}

// Gives back a collection built from the written text alone, so whatever the text form drops is
// missing from it. The target has to be a fresh one: a matching checksum record does not set a
// flag that an earlier read cleared. Pass written to look at the complete block, header included.
GenericVariableCollection roundTrip(const GenericVariableCollection& in,
                                    std::vector<std::string>* written = nullptr)
{
    std::vector<std::string> lines;
    in.WriteToStringArray(lines, "blk");
    if (written)
        *written = lines;
    GenericVariableCollection out;
    out.ReadFromStringArray(body(lines));
    return out;
}

} // namespace

TEST(GenericVariable, NewVariableHoldsUnsetValues)
{
    // The value -31311 marks a number or text that was not set, which lets a reader of the members
    // tell it from a real 0 or an empty string.
    GenericVariable v;
    EXPECT_EQ(v.myInt, -31311);
    EXPECT_EQ(v.myLong, -31311);
    EXPECT_EQ(v.myDouble, -31311.0);
    EXPECT_EQ(v.myString, "-31311");
    EXPECT_EQ(v.GetArraySize(), 0);
    EXPECT_EQ(v.GetTypeName(), "");
}

TEST(GenericVariable, TypeNames)
{
    struct Case
    {
        // Codes 2, 4 and 7 lie between or beyond the named ones and give an empty name, so callers
        // have to expect "" from GetTypeName().
        int32_t type;
        const char* name;
    } cases[] = {{0, "int"},  {1, "float"},   {3, "double"}, {4, ""},
                 {5, "long"}, {6, "CString"}, {2, ""},       {7, ""}};
    for (const Case& c : cases) {
        GenericVariable v;
        v.myType = c.type;
        EXPECT_EQ(v.GetTypeName(), c.name) << "type " << c.type;
    }
}

TEST(GenericVariable, ArrayValueAppendsAtZeroAndOnePastEnd)
{
    GenericVariable v;
    // The array grows as {1}, {1, 2}, {1, 2, 3} and ends as {1, 9, 3}. Once the array holds a
    // value, index 0 does not reach the first element for writing, while index 1 does.
    v.SetArrayValue(0, 1.0);
    v.SetArrayValue(1, 2.0);
    v.SetArrayValue(0, 3.0); // index 0 appends again
    v.SetArrayValue(1, 9.0); // overwrites
    ASSERT_EQ(v.GetArraySize(), 3);
    EXPECT_EQ(v.GetArrayValue(0), 1.0);
    EXPECT_EQ(v.GetArrayValue(1), 9.0);
    EXPECT_EQ(v.GetArrayValue(2), 3.0);
    EXPECT_EQ(v.GetArrayValue(7), 0.0); // out of range reads nothing
    // Index 5 on three elements makes the size 6, so one call can add several elements.
    v.SetArrayValue(5, 4.0);            // past the end grows, never writes outside
    ASSERT_EQ(v.GetArraySize(), 6);
    EXPECT_EQ(v.GetArrayValue(5), 4.0);
}

TEST(GenericVariableCollection, SetGetAndTypeChanges)
{
    GenericVariableCollection c;
    EXPECT_EQ(c.GetCount(), 0);
    // Index 0 for an empty collection is what lets a loop over GetFirstIndex() and GetNextIndex()
    // end before its first pass.
    EXPECT_EQ(c.GetFirstIndex(), 0);

    c.SetDouble("d", 2.5);
    int32_t i = 7;
    // The result 1 says that the name exists, not that the variable is an integer. The output then
    // receives the integer member, which still holds the unset value.
    EXPECT_EQ(c.GetInt("d", i), 1);
    EXPECT_EQ(i, -31311); // set only as a double

    c.SetString("s", "text");
    // A Set call with another type reuses the variable of that name: the type and the new type's
    // member change, the members of the former type stay.
    c.SetInt("s", 4);
    GenericVariable* s = c.Find("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->myType, kGvInt);
    EXPECT_EQ(s->myString, "text"); // kept in memory, no longer written
    std::vector<std::string> lines;
    c.WriteToStringArray(lines, "b");
    // Index 3 is the second variable, after two header lines and "d". The integer form has a blank
    // between its keyword and the newline, and the exact comparison keeps it there.
    EXPECT_EQ(lines[3], "s 4 INTEGER_VARIABLE: \n");

    // A name that is not found leaves the output argument alone, so callers can put a default
    // there first.
    int32_t untouched = 99;
    EXPECT_EQ(c.GetInt("absent", untouched), 0);
    EXPECT_EQ(untouched, 99);
    EXPECT_EQ(c.GetInt("D", untouched), 0); // case-sensitive

    // "EMPTY:" is the mark under which an empty string is stored, and GetString() turns it into
    // "". A string with just this text therefore can't be told from an empty one.
    c.SetString("e", "EMPTY:");
    std::string text = "x";
    EXPECT_EQ(c.GetString("e", text), 1);
    EXPECT_EQ(text, "");

    std::vector<double> arr = {1, 2, 3};
    c.SetDoubleArray("a", arr);
    // A second SetDoubleArray() replaces the whole array and does not append: {1, 2, 3} followed
    // by {4, 5} leaves two elements. GetDoubleArray() likewise clears what the output vector held,
    // here the 9.
    c.SetDoubleArray("a", {4, 5});
    std::vector<double> got = {9};
    EXPECT_EQ(c.GetDoubleArray("a", got), 1);
    EXPECT_EQ(got, (std::vector<double>{4, 5}));
    EXPECT_EQ(c.Find("a")->myType, kGvDoubleArray);

    int32_t l = 0;
    c.SetLong("l", INT32_MIN);
    EXPECT_EQ(c.GetLong("l", l), 1);
    EXPECT_EQ(l, INT32_MIN);
}

TEST(GenericVariableCollection, IndexesRemoveAndCopies)
{
    GenericVariableCollection c;
    c.SetInt("a", 1);
    c.SetInt("b", 2);
    c.SetInt("c", 3);
    EXPECT_EQ(c.IndexOf("b"), 2);
    EXPECT_EQ(c.IndexOf("z"), 0);
    EXPECT_EQ(c.GetAt(0), nullptr);
    // With three variables the valid positions are 1 to 3; both neighbours of that range give null
    // instead of a variable.
    EXPECT_EQ(c.GetAt(4), nullptr);

    std::vector<std::string> order;
    // GetNextIndex() changes i in place and sets it to 0 after the last variable, which ends the
    // loop.
    for (int i = c.GetFirstIndex(); i; c.GetNextIndex(i))
        order.push_back(c.GetAt(i)->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(c.Remove("b"), 1);
    EXPECT_EQ(c.Remove("b"), 0);
    // Removing closes the gap: "c" moves from position 3 to 2, so a plain index kept across
    // Remove() may point at another variable.
    EXPECT_EQ(c.IndexOf("c"), 2);

    GenericVariableCollection other;
    other.SetInt("c", 30);
    other.SetString("d", "dd");
    // At this point c holds "a" and "c". Just "d" is added, yet the result is 2, so it must not be
    // read as the number of variables added.
    EXPECT_EQ(c.AppendCopies(other), 2);
    int32_t v = 0;
    c.GetInt("c", v);
    EXPECT_EQ(v, 3); // present names are not replaced
    EXPECT_EQ(c.GetCount(), 3);

    GenericVariableCollection copy(c);
    copy.SetInt("a", 100); // deep copy
    c.GetInt("a", v);
    EXPECT_EQ(v, 1);

    // This assignment yields the number 1 and not a reference to the collection. It also throws
    // away the 100 that copy held under "a".
    EXPECT_EQ(copy = c, 1);
    copy.GetInt("a", v);
    EXPECT_EQ(v, 1);
    copy = copy; // self-assignment keeps everything
    EXPECT_EQ(copy.GetCount(), 3);

    c.RemoveAll();
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.AddCopy(nullptr), 0);
}

// A kept position finds the variable while it is there and is corrected when the variable moved, left
// or belongs to another collection; a Set through it appends when the name is absent.
TEST(GenericVariableCollection, KeptPositionsNeverFindAnotherVariable)
{
    GenericVariableCollection c;
    // This name and the absent one looked up further down differ in their last character alone, so
    // a check of a kept position that compares lengths or beginnings would be fooled.
    c.SetInt("a", 1);
    c.SetDouble("bb_CLOCKA_1", 2.0);
    c.SetString("ccccccccccc", "x");
    // 0 means that no position is known yet; the lookup by name then fills in the one it found.
    int hint = 0;
    ASSERT_NE(c.Find("ccccccccccc", hint), nullptr);
    EXPECT_EQ(hint, 3);
    // Now two variables are left and the kept 3 lies past the end. Find() must not use it
    // unchecked, but search by name and correct it to 2.
    c.Remove("a");
    GenericVariable* v = c.Find("ccccccccccc", hint);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->myString, "x");
    EXPECT_EQ(hint, 2);
    // Same length, another name at the kept position.
    int other = 1;
    EXPECT_EQ(c.Find("bb_CLOCKA_2", other), nullptr);
    // A failed lookup resets the position to 0, so that the caller does not keep one that belongs
    // to "bb_CLOCKA_1".
    EXPECT_EQ(other, 0);
    GenericVariableCollection d;
    d.SetInt("ccccccccccc", 7);
    // The hint is still 2 from the other collection, while this one holds a single variable.
    EXPECT_EQ(d.Find("ccccccccccc", hint)->myInt, 7);
    EXPECT_EQ(hint, 1);
    // Kept positions with the layout: Set through a stale one changes the named variable or appends it;
    // a copy, a removal, an emptying or an added variable elsewhere is never taken for the same layout.
    GenericVariableCollection::Position at;
    // Set by hand to the place of "bb_CLOCKA_1". The Set that follows must go to position 2 by
    // name; writing where the index points would turn the double into an integer.
    at.index = 1;
    c.SetInt("ccccccccccc", 5, at);
    EXPECT_EQ(at.index, 2);
    EXPECT_EQ(c.GetAt(2)->myType, kGvInt);
    EXPECT_EQ(c.GetAt(2)->myInt, 5);
    // The variable at the stale position still has its value, which shows that the write went by
    // name.
    EXPECT_EQ(c.GetAt(1)->myDouble, 2.0);
    c.SetInt("ccccccccccc", 6, at);
    EXPECT_EQ(c.GetAt(2)->myInt, 6);
    // A default Position knows nothing, and the name is absent, so Set appends and hands back the
    // new place, 3.
    GenericVariableCollection::Position added;
    c.SetDouble("new", 0.5, added);
    EXPECT_EQ(added.index, 3);
    EXPECT_EQ(c.GetCount(), 3);
    // Appending "new" at the end moved nothing, so the position kept before it still leads to its
    // variable.
    EXPECT_EQ(c.Find("ccccccccccc", at)->myInt, 6);
    GenericVariableCollection copy(c);
    copy.Remove("bb_CLOCKA_1");
    // In the copy the name stands at 1 and in c at 2. The same Position goes from one collection
    // to the other and back, and each lookup must answer from the collection it is called on.
    EXPECT_EQ(copy.Find("ccccccccccc", at)->myInt, 6);
    EXPECT_EQ(at.index, 1);
    // Comparing the pointers, not the values, proves that the variable belongs to c: the copy
    // holds an equal one.
    EXPECT_EQ(c.Find("ccccccccccc", at), c.GetAt(2));
    c.Remove("bb_CLOCKA_1");
    EXPECT_EQ(c.Find("new", added)->myDouble, 0.5);
    EXPECT_EQ(added.index, 2);
    c.RemoveAll();
    // Emptying destroys the variables, so a Position from before must not lead to one of them.
    EXPECT_EQ(c.Find("new", added), nullptr);
    // The kept position dates from before the emptying; the absent name is appended as the first
    // variable and the index becomes 1.
    c.SetString("s", "t", at);
    EXPECT_EQ(at.index, 1);
    EXPECT_EQ(c.GetAt(1)->myString, "t");
    c.SetString("other", "u");
    EXPECT_EQ(c.Find("s", at)->myString, "t");
    EXPECT_EQ(c.Find("new", added), nullptr);
}

TEST(GenericVariableCollection, IsContainedInComparesNamesAndTypes)
{
    GenericVariableCollection a, b;
    EXPECT_EQ(a.IsContainedIn(b), 1); // empty is contained in anything
    a.SetInt("x", 1);
    EXPECT_EQ(a.IsContainedIn(b), 0);
    b.SetDouble("x", 1);
    EXPECT_EQ(a.IsContainedIn(b), 0); // same name, other type
    // Changes "x" in b from double to integer, so name and type now match. The values 1 and 5
    // differ, which containment does not look at.
    b.SetInt("x", 5);
    b.SetString("extra", "e");
    EXPECT_EQ(a.IsContainedIn(b), 1);
    // Operator == is looser than its name: it holds here although b has a variable more and "x"
    // has another value. The containment the other way round fails.
    EXPECT_EQ(a == b, 1);
    EXPECT_EQ(b.IsContainedIn(a), 0);
}

TEST(SavedVariableBlock, WritesEachTypeInItsForm)
{
    GenericVariableCollection c;
    c.SetInt("i", 42);
    c.SetLong("l", -7);
    c.SetDouble("d", 1.5);
    c.SetString("e", "");
    c.SetString("s", "hello world");
    // The array has no line among the expected ones below: arrays live in memory and are left out
    // of the block without a notice.
    c.SetDoubleArray("arr", {1.0});
    std::vector<std::string> lines;
    c.WriteToStringArray(lines, "MyBlock");

    // Doubles are written with ten decimals, non-empty strings in quotes, and an empty string as
    // the bare word EMPTY:. Keyword spelling and the blank after the integer keyword are part of
    // the format.
    const std::vector<std::string> vars = {"i 42 INTEGER_VARIABLE: \n", "l -7 LONG_INTEGER_VARIABLE:\n",
                                           "d 1.5000000000 DOUBLE_VARIABLE:\n", "e EMPTY: STRING_VARIABLE:\n",
                                           "s \"hello world\" STRING_VARIABLE:\n"};
    uint32_t sum = 0;
    // The sum covers the variable lines alone; the rule, the SAVED_VARIABLES: line, the checksum
    // record itself and the end line stay outside it.
    for (const std::string& v : vars)
        sum += referenceChecksum(v);
    std::vector<std::string> expected = {kRule, "SAVED_VARIABLES: MyBlock\n"};
    expected.insert(expected.end(), vars.begin(), vars.end());
    expected.push_back("__123Vr \"" + hex(sum) + "\" STRING_VARIABLE:\n");
    expected.push_back("ENDSAVED_VARIABLES:\n");
    expected.push_back(kRule);
    EXPECT_EQ(lines, expected);
}

TEST(SavedVariableBlock, OnlyArrayWritesTheEmptySum)
{
    GenericVariableCollection c;
    c.SetDoubleArray("a", {1, 2});
    std::vector<std::string> lines;
    c.WriteToStringArray(lines, "x");
    // Rule, header line, checksum record, end line, rule. With no variable line to add up, the
    // record holds 0 but is still written.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "__123Vr \"0\" STRING_VARIABLE:\n");
}

TEST(SavedVariableBlock, StringsSplitAtNinetyCharacters)
{
    struct Case
    {
        size_t length;
        // One keyword for each piece of up to 90 characters. 90 characters still fit one line, 91
        // make pieces of 90 and 1, and 181 make 90, 90 and 1.
        std::vector<std::string> keywords;
    } cases[] = {
        {1, {"STRING_VARIABLE:"}},
        {90, {"STRING_VARIABLE:"}},
        {91, {"STRING_VARIABLE_MULTI_LINE:", "STRING_VARIABLE_MULTI_CONT:"}},
        {180, {"STRING_VARIABLE_MULTI_LINE:", "STRING_VARIABLE_MULTI_CONT:"}},
        {181, {"STRING_VARIABLE_MULTI_LINE:", "STRING_VARIABLE_MULTI_CONT:", "STRING_VARIABLE_MULTI_CONT:"}},
    };
    for (const Case& k : cases) {
        std::string value;
        // As 90 is not a multiple of 26, the second piece starts with 'm' and not with 'a', so
        // pieces that are swapped or repeated show up in the comparison.
        for (size_t i = 0; i < k.length; ++i)
            value += static_cast<char>('a' + i % 26);
        GenericVariableCollection c;
        c.SetString("str", value);
        // A split string is complete only when something other than a continuation follows; this
        // variable checks that the line after the pieces is not swallowed.
        c.SetInt("after", 5);
        std::vector<std::string> lines;
        GenericVariableCollection back = roundTrip(c, &lines);
        // Has to stop the test here, since the loop below indexes the lines without a further
        // check.
        ASSERT_GE(lines.size(), 2 + k.keywords.size()) << k.length;
        for (size_t p = 0; p < k.keywords.size(); ++p) {
            const std::string& line = lines[2 + p];
            std::string piece = value.substr(p * 90, 90);
            // A string on one line has a bare name; in the split form each line repeats the name,
            // in quotes.
            std::string expected = (k.keywords.size() == 1 ? std::string("str") : std::string("\"str\"")) +
                                   " \"" + piece + "\" " + k.keywords[p] + "\n";
            EXPECT_EQ(line, expected) << k.length << " piece " << p;
        }
        std::string got;
        EXPECT_EQ(back.GetString("str", got), 1);
        EXPECT_EQ(got, value) << k.length;
        int32_t after = 0;
        back.GetInt("after", after);
        EXPECT_EQ(after, 5) << k.length;
        EXPECT_TRUE(back.IsChecksumValid()) << k.length;
    }
}

TEST(SavedVariableBlock, ValuesRoundTrip)
{
    struct Case
    {
        const char* what;
        // Fills a collection that is written and read back; check then sees the second collection
        // alone. The checks start their variables at values other than the expected ones, because
        // a Get on a missing name would leave them unchanged and pass unnoticed.
        std::function<void(GenericVariableCollection&)> set;
        std::function<void(const GenericVariableCollection&)> check;
    };
    std::vector<Case> cases = {
        {"int", [](auto& c) { c.SetInt("v", -123456); },
         [](const auto& c) {
             int32_t v = 0;
             c.GetInt("v", v);
             EXPECT_EQ(v, -123456);
         }},
        {"int unset", [](auto& c) { c.SetInt("v", kGvUnsetInt); },
         [](const auto& c) {
             int32_t v = 0;
             c.GetInt("v", v);
             EXPECT_EQ(v, -31311);
         }},
        {"long extremes", [](auto& c) { c.SetLong("lo", INT32_MIN), c.SetLong("hi", INT32_MAX); },
         [](const auto& c) {
             int32_t lo = 0, hi = 0;
             c.GetLong("lo", lo), c.GetLong("hi", hi);
             EXPECT_EQ(lo, INT32_MIN);
             EXPECT_EQ(hi, INT32_MAX);
             // The type survives because long has a keyword of its own in the text, although both
             // integer types hold 32 bits.
             EXPECT_EQ(c.Find("lo")->myType, kGvLong);
         }},
        {"double ten decimals", [](auto& c) { c.SetDouble("tiny", 1e-12), c.SetDouble("v", -2.0000000001); },
         [](const auto& c) {
             // With ten decimals 1e-12 is written as 0.0000000000 and comes back as 0, while
             // -2.0000000001 just keeps its last digit.
             double tiny = 1, v = 0;
             c.GetDouble("tiny", tiny), c.GetDouble("v", v);
             EXPECT_EQ(tiny, 0.0);
             EXPECT_DOUBLE_EQ(v, -2.0000000001);
         }},
        {"double unset", [](auto& c) { c.SetDouble("v", kGvUnsetDouble); },
         [](const auto& c) {
             double v = 0;
             c.GetDouble("v", v);
             EXPECT_EQ(v, -31311.0);
         }},
        {"empty string", [](auto& c) { c.SetString("v", ""); },
         [](const auto& c) {
             std::string v = "x";
             c.GetString("v", v);
             EXPECT_EQ(v, "");
             // In memory the variable holds the mark and not "". Code that reads myString directly
             // sees "EMPTY:", code that calls GetString() sees an empty text.
             EXPECT_EQ(c.Find("v")->myString, "EMPTY:");
         }},
        {"unset string", [](auto& c) { c.SetString("v", kGvUnsetString); },
         [](const auto& c) {
             std::string v;
             c.GetString("v", v);
             EXPECT_EQ(v, "-31311");
         }},
        {"blanks and tabs", [](auto& c) { c.SetString("v", "  a\tb  "); },
         [](const auto& c) {
             std::string v;
             c.GetString("v", v);
             EXPECT_EQ(v, "  a\tb  ");
         }},
    };
    for (const Case& k : cases) {
        GenericVariableCollection c;
        k.set(c);
        GenericVariableCollection back = roundTrip(c);
        SCOPED_TRACE(k.what);
        k.check(back);
        EXPECT_TRUE(back.IsChecksumValid());
    }
}

// Values that the plain format cannot carry: "//", double quotes and line breaks.
TEST(SavedVariableBlock, SpecialCharactersRoundTrip)
{
    std::string longQuoted(89, 'q');
    longQuoted += "\"\"\"tail\nmore"; // quotes right at the 90-character cut
    // Inside quotes a double quote is doubled, and a quote followed by n or r stands for a line
    // feed or carriage return. So a text that itself holds a quote and an n must be written with
    // the quote doubled, or it would come back as a line break. Backslashes have no special
    // meaning.
    const std::vector<std::string> values = {"C://path//file.vmo",
                                             "//",
                                             "a\"b",
                                             "\"",
                                             "\"\"",
                                             "say \"hi\" //x",
                                             "line1\nline2",
                                             "crlf\r\nend",
                                             "\n",
                                             "ends with\n",
                                             "\"n is not a line feed",
                                             longQuoted,
                                             std::string(200, '"'),
                                             "back\\slash\\n"};
    for (const std::string& value : values) {
        GenericVariableCollection c;
        c.SetInt("before", 1);
        c.SetString("v", value);
        c.SetInt("after", 2);
        std::vector<std::string> lines;
        GenericVariableCollection back = roundTrip(c, &lines);
        SCOPED_TRACE(value);
        // Starts after the header and stops before the last three lines, which are the checksum
        // record, the end line and the rule; what remains are the variable lines.
        for (size_t i = 2; i + 3 < lines.size(); ++i)
            EXPECT_EQ(lines[i].find('\n'), lines[i].size() - 1) << "a written line holds one newline";
        std::string got;
        EXPECT_EQ(back.GetString("v", got), 1);
        EXPECT_EQ(got, value);
        int32_t after = 0;
        // If a line break or quote in the value spilled out of its line, the variable after it
        // would be the first to suffer.
        EXPECT_EQ(back.GetInt("after", after), 1);
        EXPECT_EQ(after, 2);
        EXPECT_TRUE(back.IsChecksumValid());
    }
}

TEST(SavedVariableBlock, DoubleSlashInsideQuotesIsTextForTheBlockReaderOnly)
{
    const std::string line = "path \"C://x\" STRING_VARIABLE:\n";
    // The tokenizer's own count still stops at the slashes.
    EXPECT_EQ(CountWordsOfText(line), 1);
    std::vector<std::string> words;
    EXPECT_EQ(SplitSavedVariableLine(line, words), 3);
    EXPECT_EQ(words[1], "C://x");
    // A comment outside quotes still ends the line.
    EXPECT_EQ(SplitSavedVariableLine("a 1 INTEGER_VARIABLE: // note\n", words), 3);
    // Outside quotes the slashes end the line even in the middle of a word: "a" and "1" remain and
    // the keyword is lost.
    EXPECT_EQ(SplitSavedVariableLine("a 1//x INTEGER_VARIABLE:\n", words), 2);
}

TEST(SavedVariableBlock, SplitFollowsTokenizerRules)
{
    struct Case
    {
        const char* line;
        // The result can be smaller than the number of words stored. A quoted word that is not
        // closed before the line ends is stored but not counted: a "open c gives two words and the
        // count 1, which lets the caller notice a damaged line.
        int count;
        std::vector<std::string> words;
    } cases[] = {
        {"", 0, {}},
        {"   \t \n", 0, {}},
        {"// comment", 0, {}},
        {"a b c\n", 3, {"a", "b", "c"}},
        {"a \"\" c", 3, {"a", "", "c"}},
        {"\"abc\"def", 2, {"abc", "def"}},
        {"ab\"cd x", 2, {"ab\"cd", "x"}},
        {"a \"open c", 1, {"a", "open c"}},
        {"a b c\nd e", 3, {"a", "b", "c"}},
        {"a b c\r\n", 3, {"a", "b", "c"}},
        {"\"x\" \"a\"\"b\" K", 3, {"x", "a\"b", "K"}},
        {"x \"l1\"nl2\"rx\" K", 3, {"x", "l1\nl2\rx", "K"}},
        {"a \"b\"\"", 1, {"a", "b\""}},
        {"a \"b\"n\n", 1, {"a", "b\n"}},
        {"a \"b\" c//d e", 3, {"a", "b", "c"}},
        {"long_word_of_more_than_sixteen_characters \"quoted text of more than sixteen\" K",
         3,
         {"long_word_of_more_than_sixteen_characters", "quoted text of more than sixteen", "K"}},
    };
    // The same vector handed from line to line keeps nothing of the line before.
    std::vector<std::string> reused = {"left", "over", "words", "of", "another", "line"};
    for (const Case& k : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(SplitSavedVariableLine(k.line, words), k.count) << k.line;
        EXPECT_EQ(words, k.words) << k.line;
        EXPECT_EQ(SplitSavedVariableLine(k.line, reused), k.count) << k.line;
        EXPECT_EQ(reused, k.words) << k.line;
    }
}

// A block read into a collection that holds variables already: a name present (the first of its
// name when the collection holds it twice) takes the value and the type in its place, a new name is
// added at the end, and a name the block gives twice is one variable with the last value.
TEST(SavedVariableBlock, BlockReadIntoAFilledCollection)
{
    GenericVariableCollection c;
    c.SetInt("a", 1);
    c.SetString("b", "old");
    c.SetDouble("c", 2.5);
    // A second "a" can't be made with SetInt(), which would change the first one, so the variable
    // goes straight into the vector.
    auto twin = std::make_unique<GenericVariable>();
    twin->myType = kGvInt;
    twin->myName = "a";
    twin->myInt = 7;
    c.myVariables.push_back(std::move(twin));
    // "m" is stored when the line for "c" ends its pieces, and so lands before "n2". "n1" comes
    // first as a string and then as a long, and keeps its first place.
    c.ReadFromStringArray({
        "b 5 INTEGER_VARIABLE: \n",
        "n1 \"x\" STRING_VARIABLE:\n",
        "a 3.5 DOUBLE_VARIABLE:\n",
        "n1 9 LONG_INTEGER_VARIABLE:\n",
        "\"m\" \"p1 \" STRING_VARIABLE_MULTI_LINE:\n",
        "\"m\" \"p2\" STRING_VARIABLE_MULTI_CONT:\n",
        "c EMPTY: STRING_VARIABLE:\n",
        "n2 4 INTEGER_VARIABLE: \n",
        "ENDSAVED_VARIABLES:\n",
    });
    // All value members are compared, since reading changes just the one that goes with the new
    // type: the first "a" becomes a double of 3.5 but still holds the integer 1, and "n1" still
    // holds "x".
    struct Expected
    {
        const char* name;
        int32_t type;
        int32_t integer;
        double real;
        int32_t longValue;
        const char* text;
    } expected[] = {
        {"a", kGvDouble, 1, 3.5, kGvUnsetInt, kGvUnsetString},
        {"b", kGvInt, 5, kGvUnsetDouble, kGvUnsetInt, "old"},
        {"c", kGvString, kGvUnsetInt, 2.5, kGvUnsetInt, "EMPTY:"},
        {"a", kGvInt, 7, kGvUnsetDouble, kGvUnsetInt, kGvUnsetString},
        {"n1", kGvLong, kGvUnsetInt, kGvUnsetDouble, 9, "x"},
        {"m", kGvString, kGvUnsetInt, kGvUnsetDouble, kGvUnsetInt, "p1 p2"},
        {"n2", kGvInt, 4, kGvUnsetDouble, kGvUnsetInt, kGvUnsetString},
    };
    // Has to stop the test on a mismatch, because the loop uses the count to index the expected
    // table.
    ASSERT_EQ(c.GetCount(), static_cast<int>(std::size(expected)));
    for (int i = 1; i <= c.GetCount(); ++i) {
        const GenericVariable& v = *c.GetAt(i);
        const Expected& e = expected[i - 1];
        EXPECT_EQ(v.myName, e.name) << i;
        EXPECT_EQ(v.myType, e.type) << i;
        EXPECT_EQ(v.myInt, e.integer) << i;
        EXPECT_EQ(v.myDouble, e.real) << i;
        EXPECT_EQ(v.myLong, e.longValue) << i;
        EXPECT_EQ(v.myString, e.text) << i;
    }
    // The block has no checksum record, and that counts as valid.
    EXPECT_TRUE(c.IsChecksumValid());
}

TEST(SavedVariableBlock, TamperingClearsTheFlagWhitespaceDoesNot)
{
    GenericVariableCollection c;
    c.SetInt("count", 12);
    c.SetDouble("gain", 2.5);
    c.SetString("name", "Amp1");
    std::vector<std::string> lines;
    c.WriteToStringArray(lines, "b");
    ASSERT_EQ(lines[2], "count 12 INTEGER_VARIABLE: \n");

    struct Case
    {
        const char* what;
        // Index into the whole block, header included: 2 to 4 are the variables and 5 is the
        // checksum record.
        size_t line;
        std::string text;
        bool valid;
    } cases[] = {
        {"digit replaced", 2, "count 13 INTEGER_VARIABLE: \n", false},
        {"letter replaced", 4, "name \"Amp2\" STRING_VARIABLE:\n", false},
        {"name letter replaced", 3, "gair 2.5000000000 DOUBLE_VARIABLE:\n", false},
        {"blanks added", 2, "  count   12\t INTEGER_VARIABLE:   \n", true},
        {"newline removed", 2, "count 12 INTEGER_VARIABLE: ", true},
        {"checksum changed", 5, "__123Vr \"1\" STRING_VARIABLE:\n", false},
        {"unchanged", 2, "count 12 INTEGER_VARIABLE: \n", true},
    };
    for (const Case& k : cases) {
        std::vector<std::string> t = lines;
        // Replacing the digit 2 by 3 changes the sum from 5 * 2500 + 3 = 12503 to 5 * 2601 + 3 =
        // 13008 for that character, so the record no longer matches. Blanks and newlines add
        // nothing and may change freely.
        t[k.line] = k.text;
        GenericVariableCollection back;
        back.ReadFromStringArray(body(t));
        EXPECT_EQ(back.IsChecksumValid(), k.valid) << k.what;
        // A bad checksum is reported through the flag alone and drops no variable. The count also
        // shows that the record is not stored as a variable.
        EXPECT_EQ(back.GetCount(), 3) << k.what << ": the variables read stay";
    }
}

TEST(SavedVariableBlock, ChecksumFlagRules)
{
    // No checksum record at all: valid, and the flag is set again.
    GenericVariableCollection c;
    // The record claims 0, while the line before it adds at least 3 for each character that is not
    // white space, so this block can't match.
    std::vector<std::string> bad = {"x 1 INTEGER_VARIABLE: \n", "__123Vr \"0\" STRING_VARIABLE:\n",
                                    "ENDSAVED_VARIABLES:\n"};
    c.ReadFromStringArray(bad);
    EXPECT_FALSE(c.IsChecksumValid());
    // The flag follows the latest block here: one without a record counts as valid and wipes out
    // the earlier failure.
    c.ReadFromStringArray({"x 1 INTEGER_VARIABLE: \n", "ENDSAVED_VARIABLES:\n"});
    EXPECT_TRUE(c.IsChecksumValid());

    // A matching record keeps an already cleared flag.
    GenericVariableCollection d;
    d.ReadFromStringArray(bad);
    std::vector<std::string> good;
    GenericVariableCollection src;
    src.SetInt("y", 2);
    src.WriteToStringArray(good, "b");
    // Several blocks read into one collection share the flag, so a good block must not hide that
    // an earlier one was bad. The values of the good block are still taken.
    d.ReadFromStringArray(body(good));
    EXPECT_FALSE(d.IsChecksumValid());
    int32_t y = 0;
    EXPECT_EQ(d.GetInt("y", y), 1);
    EXPECT_EQ(y, 2);
}

TEST(SavedVariableBlock, DamagedLineBeforeChecksumClearsTheFlag)
{
    GenericVariableCollection c;
    c.SetInt("a", 1);
    c.SetInt("b", 2);
    std::vector<std::string> lines;
    c.WriteToStringArray(lines, "blk");
    // The open quote runs to the end of the line and swallows the keyword, so the splitter counts
    // one word and the line names no type.
    lines[3] = "b \"unclosed INTEGER_VARIABLE:\n";
    GenericVariableCollection back;
    back.ReadFromStringArray(body(lines));
    EXPECT_FALSE(back.IsChecksumValid());
    int32_t a = 0;
    EXPECT_EQ(back.GetInt("a", a), 1);
    EXPECT_EQ(a, 1);

    // The same damage in a block that never had a checksum record leaves it valid.
    GenericVariableCollection old;
    // The record after the end line belongs to the next block. It must not make this one count as
    // a block with a checksum.
    old.ReadFromStringArray({"a 1 INTEGER_VARIABLE: \n", "b \"unclosed INTEGER_VARIABLE:\n",
                             "ENDSAVED_VARIABLES:\n", "SAVED_VARIABLES: next\n",
                             "__123Vr \"0\" STRING_VARIABLE:\n"});
    EXPECT_TRUE(old.IsChecksumValid());
}

TEST(SavedVariableBlock, ReaderDetails)
{
    GenericVariableCollection c;
    // Lines in many forms for one read: numbers take their leading part and are held within 32
    // bits, and a split string stays pending until another variable or the end line arrives.
    c.ReadFromStringArray({
        "n 12abc INTEGER_VARIABLE: \n",                   // leading number
        "t text INTEGER_VARIABLE: \n",                    // no digits: 0
        "big 99999999999 LONG_INTEGER_VARIABLE:\n",       // stays within 32 bits
        "neg -99999999999 INTEGER_VARIABLE: \n",          //
        "g 1.25e2 DOUBLE_VARIABLE:\n",                    //
        "u 5 UNKNOWN_KEYWORD:\n",                         // ignored, reading goes on
        "\"m\" \"first \" STRING_VARIABLE_MULTI_LINE:\n", //
        "\"m\" \"second\" STRING_VARIABLE_MULTI_CONT:\n", //
        "k 3 INTEGER_VARIABLE: \n",                       // stores the pending string first
        "\"m2\" \"only\" STRING_VARIABLE_MULTI_LINE:\n",  // pending at the end
        "ENDSAVED_VARIABLES:\n",                          //
        "late 9 INTEGER_VARIABLE: \n",                    // after the end line: not read
    });
    int32_t v = 0;
    c.GetInt("n", v);
    EXPECT_EQ(v, 12);
    c.GetInt("t", v);
    EXPECT_EQ(v, 0);
    c.GetLong("big", v);
    EXPECT_EQ(v, INT32_MAX);
    c.GetInt("neg", v);
    EXPECT_EQ(v, INT32_MIN);
    double g = 0;
    c.GetDouble("g", g);
    EXPECT_EQ(g, 125.0);
    EXPECT_EQ(c.Find("u"), nullptr);
    std::string m, m2;
    c.GetString("m", m);
    c.GetString("m2", m2);
    EXPECT_EQ(m, "first second");
    EXPECT_EQ(m2, "only");
    // The pending string is stored before the variable that ended it, which keeps the order of the
    // lines.
    EXPECT_EQ(c.IndexOf("m"), c.IndexOf("k") - 1);
    EXPECT_EQ(c.Find("late"), nullptr);
    EXPECT_TRUE(c.IsChecksumValid());
}

TEST(SavedVariableBlock, CopyBlockLines)
{
    std::vector<std::string> src = {"SAVED_VARIABLES: a\n", "x 1 INTEGER_VARIABLE: \n",
                                    "ENDSAVED_VARIABLES:\n", "after\n"};
    std::vector<std::string> dst = {"keep\n"};
    // The index names the header line, which is not copied; the end line is, and the result counts
    // it. New lines go behind what the target already holds.
    EXPECT_EQ(CopySavedVariableBlockLines(src, dst, 0), 2);
    EXPECT_EQ(dst, (std::vector<std::string>{"keep\n", "x 1 INTEGER_VARIABLE: \n", "ENDSAVED_VARIABLES:\n"}));

    std::vector<std::string> open = {"SAVED_VARIABLES: a\n", "x 1 INTEGER_VARIABLE: \n"};
    dst.clear();
    EXPECT_EQ(CopySavedVariableBlockLines(open, dst, 0), 1); // stops at the end of the source
    // A start beyond the source copies nothing and gives 0 instead of reading outside the vector.
    EXPECT_EQ(CopySavedVariableBlockLines(open, dst, 5), 0);
}

TEST(SavedVariableBlock, LineChecksumIgnoresWhiteSpaceOnly)
{
    EXPECT_EQ(GenericVariableCollection::LineChecksum(""), 0);
    EXPECT_EQ(GenericVariableCollection::LineChecksum("ab"), static_cast<int32_t>(referenceChecksum("ab")));
    EXPECT_EQ(GenericVariableCollection::LineChecksum(" a \t b\n"),
              GenericVariableCollection::LineChecksum("ab"));
    EXPECT_NE(GenericVariableCollection::LineChecksum("ab"), GenericVariableCollection::LineChecksum("ac"));
    // High bytes count as negative codes; the square makes them positive.
    EXPECT_EQ(GenericVariableCollection::LineChecksum("\xB5"), 5 * 75 * 75 + 3);
}
