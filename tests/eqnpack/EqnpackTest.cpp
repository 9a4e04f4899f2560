// The precompiled equation library: its exports as a program loads them, the chooser's passes and
// windows, the matcher's text and variable checks, and the steps of the compiled sets.
#include "eqnpack/Eqnpack.h"
#include "eqnpack/CompiledSet.h"
#include "eqnpack/StoredScripts.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/StrFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>

namespace {

// The directory comes from the VEMO_BIN_DIR macro, joined to the file name at start-up. Both looks
// at the library, dlopen and the nm command, use this one path, so they are sure to judge the same
// file.
const std::string kLibrary = std::string(VEMO_BIN_DIR) + "/libEqnpack.so";

// A collection holding every variable the set declares, with start values.
GenericVariableCollection collectionFor(int set)
{
    // Sets are numbered from 1 while the table of compiled sets counts from 0, hence the set - 1
    // below. A set of 0 would wrap to a huge index through the cast to size_t, so callers pass 1
    // or more; the chooser test, for instance, swaps its 0 for 3 before it calls.
    GenericVariableCollection c;
    for (const eqnpack::Declaration& d :
         eqnpack::ParseDeclarations(eqnpack::CompiledSets()[static_cast<size_t>(set - 1)].declarations)) {
        // Each variable is stored under its declared type because the matcher compares types as
        // well as names: an integer held as a double makes the set fail to match. Whatever is
        // neither integer nor double is held as a string, starting empty.
        if (d.type == kGvInt)
            c.SetInt(d.name, 0);
        else if (d.type == kGvDouble)
            c.SetDouble(d.name, 0.0);
        else
            c.SetString(d.name, "");
    }
    return c;
}

std::string storedText(int set)
{
    // The stored text is in normalised form, where a script's "string" reads "CString". The
    // chooser finds the set from this text as it stands, and the tests that want a script as a
    // user would hold it swap the word back first.
    return eqnpack::CompiledSets()[static_cast<size_t>(set - 1)].storedText;
}

// The text with "//" comment lines after it up to the given length.
std::string padded(std::string text, size_t length)
{
    // The newline comes first so that the comment cannot swallow or join the script's last line.
    // The dashes that follow are comment text, which the matcher drops, so padding changes the
    // length the windows see and nothing else.
    text += "\n//";
    // The + 1 here and below reserves room for the closing newline. The smallest length that can
    // be reached is therefore the text plus four characters: three for the comment's opening and
    // one for the end. A shorter request is reported without a fatal assertion, since those may
    // not be used in a function that returns a value.
    if (text.size() + 1 > length) {
        ADD_FAILURE() << "cannot pad " << text.size() << " characters to " << length;
        return text;
    }
    // Each round adds at most 70 dashes. For a text of 100 characters padded to 233: the opening
    // makes 103, the first round adds 70 and a new comment opening to reach 176, the second adds
    // 56 to reach 232, and the closing newline makes 233.
    while (text.size() + 1 < length) {
        const size_t line = std::min<size_t>(length - text.size() - 1, 70);
        text += std::string(line, '-');
        // Opening another comment line costs three characters, and four must be left so that at
        // least one dash follows it. With one to three left, the next round puts them as dashes on
        // the current line instead; opening a new line there with one or two left would overshoot
        // the length.
        if (text.size() + 1 < length && length - text.size() - 1 >= 4)
            text += "\n//";
    }
    text += '\n';
    return text;
}

// Where ExecuteEquationValues departs from the text ExecuteEquations wrote; empty when each number
// follows its literal in the text and is that word read back, bit for bit. A step without numbers must
// have written a word that only the text holds: a NaN, an infinity, a tie or a large value.
std::string valuesDepartFrom(GenericVariableCollection& c, int set, const std::string& text)
{
    // Sixteen places are more than the answers tested here fill; the widest shown hold four
    // numbers. The step is run a second time on the same collection, which works because a step
    // writes nothing into it.
    EquationAnswerValue values[16];
    const int n = ExecuteEquationValues(c, set, values, 16);
    // No numbers is a valid result only when the text holds something a number's form cannot
    // carry. The loop looks for one such word and accepts the step at the first it finds; if none
    // turns up, the step should have given numbers and the whole text is reported.
    if (n == 0) {
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            const double v = std::atof(word.c_str());
            double back = 0;
            // A word that ends in a digit and has a decimal point is a printed double. When
            // fixedReadBack declines its value at ten decimals, the numbers' form has reason to be
            // missing. Integers have no point, so they never excuse it.
            if (std::isdigit(static_cast<unsigned char>(word.back())) &&
                word.find('.') != std::string::npos && !vemo::fixedReadBack(v, 10, back))
                return "";
            // This recognises "nan", "-nan", "inf" and "-inf": the word has an n or an i and is
            // made up of the letters of those words and the minus sign alone. A variable's name
            // such as "Invert" fails the second condition through its other letters.
            if (word.find_first_of("ni") != std::string::npos &&
                word.find_first_not_of("-naif") == std::string::npos)
                return "";
        }
        return "no numbers for " + text;
    }
    // The text is walked once from the left, and pos marks the end of what has been accounted for.
    // In "Out 2.0000000000 A1out -2.0000000000" the literals are "Out " and " A1out ": since a
    // number ends just before the blank, the next literal must bring that blank with it.
    size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        const std::string literal = values[k].literal;
        if (text.compare(pos, literal.size(), literal) != 0)
            return "literal " + std::to_string(k) + " \"" + literal + "\" is not in " + text;
        pos += literal.size();
        // The last number has no blank after it, so find gives npos; min turns that into the
        // text's length, and pos then ends exactly there for the check after the loop.
        const size_t end = std::min(text.find(' ', pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        // Integers, such as the count and the codes of set 1, are written without a decimal point,
        // so their word is compared with the plain decimal form. The continue skips the bitwise
        // check, which applies to the double alone.
        if (values[k].isInteger) {
            if (word != std::to_string(values[k].integer))
                return "integer " + std::to_string(k) + " is not " + word;
            continue;
        }
        const double back = std::strtod(word.c_str(), nullptr);
        // Comparing bytes tells 0.0 from -0.0, which == would take as equal. The value must also
        // be the rounded one: where a step computes 1/12 and writes 0.0833333333, the number given
        // has to be what that word reads back as, not the unrounded quotient.
        if (std::memcmp(&back, &values[k].value, sizeof back) != 0)
            return "number " + std::to_string(k) + " is not " + word;
    }
    // Without this check an answer with more numbers in its text than in its values would pass,
    // since the loop ends after the values. For a full match pos has reached the text's end.
    return pos == text.size() ? "" : "the text goes on after the numbers: " + text;
}

std::string answerOf(GenericVariableCollection& c, int set)
{
    // The buffer starts full of a non-zero byte, so the text read from it ends only at the
    // terminator the step wrote. A buffer of zeros would hide a missing one.
    std::vector<char> buffer(15000, '\x01');
    // ExecuteEquations returns 1 when it has written an answer. The replacement text for any other
    // result equals no expected answer, so a refusal shows up in the caller's comparison; callers
    // that compare two answers with each other must rule it out separately.
    if (ExecuteEquations(c, set, buffer.data(), static_cast<int>(buffer.size())) != 1)
        return "<no answer>";
    // Every answer taken through this function is thus checked in both forms, text and numbers.
    // The check is not a fatal one, because the function has a string to return, and the set's
    // number tells which step departed.
    EXPECT_EQ(valuesDepartFrom(c, set, buffer.data()), "") << "set " << set;
    return buffer.data();
}

// Every variable's type and value as one text, to see that a step wrote nothing.
std::string snapshot(const GenericVariableCollection& c)
{
    std::ostringstream s;
    // GetAt counts from 1, so the loop runs up to and including GetCount.
    for (int i = 1; i <= c.GetCount(); ++i) {
        const GenericVariable* v = c.GetAt(i);
        // The type and all three value fields are written whatever the type is, so a change of
        // type or a stray write to an unused field shows too. Comparing as text also lets a NaN
        // input equal itself, which a comparison of doubles would deny.
        s << v->myName << ':' << v->myType << ':' << v->myInt << ':' << v->myDouble << ':' << v->myString
          << '\n';
    }
    return s.str();
}

} // namespace

// The library loads by name and shows exactly its three exports and the numbers' forms of the step
// (by name and with bound reads).
TEST(EqnpackExports, TheLibraryExportsExactlyItsNames)
{
    // RTLD_NOW resolves every function the library needs at once, so a missing dependency fails
    // here with a message from dlerror instead of at some later call. RTLD_LOCAL keeps the
    // library's symbols out of the lookup of others.
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name :
         {"chooseEquations", "ExecuteEquations", "ExecuteEquationValues", "ExecuteEquationsBound",
          "GetversionNumber"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    EXPECT_EQ(dlsym(handle, "ProximityCheck"), nullptr);

    using Version = int (*)(int&, int&, int&, int&, char*);
    // dlsym gives a bare address without any type, so the signature spelled out here must agree
    // with the library's function by hand; neither compiler nor linker would notice a difference
    // in parameters.
    auto version = reinterpret_cast<Version>(dlsym(handle, "GetversionNumber"));
    ASSERT_NE(version, nullptr);
    // The four numbers start at 9, a value the answer 1, 0, 0, 0 does not contain, so that each of
    // them shows that it was written. The text pointer may be null, and the second call shows that
    // a given text is left as it was.
    int a = 9, b = 9, c = 9, d = 9;
    EXPECT_EQ(version(a, b, c, d, nullptr), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 0, 0, 0}));
    char text[8] = "marked";
    EXPECT_EQ(version(a, b, c, d, text), 1);
    EXPECT_STREQ(text, "marked");
    // The handle is closed only now because version points into the library and may not be called
    // once it is unloaded.
    dlclose(handle);

    // dlsym can show that a name is present but not that no others are, so nm lists the whole
    // dynamic table of defined symbols. The quotes keep the command in one piece if the build
    // directory's path has blanks.
    FILE* nm = popen(("nm -D --defined-only '" + kLibrary + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    // nm prints one symbol a line as address, kind and name. A line with fewer than three words
    // adds nothing, and the set makes the order of the listing irrelevant.
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream words(line);
        std::string address, kind, name;
        if (words >> address >> kind >> name)
            names.insert(name);
    }
    // pclose returns the exit status of the command, so a failed nm, whose output might be empty
    // or cut short, is reported as such and not just as a difference in names.
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, (std::set<std::string>{"ExecuteEquationValues", "ExecuteEquations", "ExecuteEquationsBound",
                                            "GetversionNumber", "chooseEquations"}));
}

// The first pass takes the lowest matching set whose window holds the text's length, the second the
// lowest matching set anywhere; the matcher wants the normalised text and every declared variable.
TEST(EqnpackChooser, WindowsPassesTextsAndVariables)
{
    using Edit = std::function<void(std::string&, GenericVariableCollection&)>;
    // For cases that vary the length alone: the text goes to the padding unchanged.
    const Edit none = [](std::string&, GenericVariableCollection&) {};
    struct Case
    {
        std::string name;
        int textOf; // the set whose stored text starts the script; 0 for an empty script
        size_t length;
        Edit edit;
        // The number of the set the chooser must return, with 0 for a script that matches none.
        int want;
    };
    std::vector<Case> cases;
    // Nineteen lengths, 554 to 572, must all give set 3, although set 13 has the same script. The
    // first fixed case goes one below, to 553, where only set 13's window holds the length and 13
    // is chosen in the first pass. At 800 no window holds it, and the second pass falls back to
    // the lower number, 3.
    for (size_t n = 554; n <= 572; ++n)
        cases.push_back({"set 3 at " + std::to_string(n), 3, n, none, 3});
    const Case fixed[] = {
        {"inside set 13's window only", 3, 553, none, 13},
        {"above every window", 3, 800, none, 3},
        {"below every window", 11, 105, none, 11},
        {"set 14's length", 6, 233, none, 14},
        {"set 15's length", 7, 736, none, 15},
        {"set 16's length", 8, 810, none, 16},
        {"set 17's length", 9, 1585, none, 17},
        {"set 18's length", 11, 111, none, 18},
        {"an empty script", 0, 0, none, 0},
        {"a declared variable missing", 3, 563,
         [](std::string&, GenericVariableCollection& c) { c.Remove("Cin"); }, 0},
        {"an integer held as a double", 3, 563,
         [](std::string&, GenericVariableCollection& c) { c.SetDouble("pol", 1.0); }, 0},
        {"a double held as an integer", 3, 563,
         [](std::string&, GenericVariableCollection& c) { c.SetInt("Cout", 1); }, 0},
        {"a text held as an integer", 9, 1595,
         [](std::string&, GenericVariableCollection& c) { c.SetInt("vtable_load", 1); }, 0},
        {"extra variables", 3, 563,
         [](std::string&, GenericVariableCollection& c) {
             // Variables the set does not declare must not disturb the match: a collection may
             // hold more than the script uses, but not less.
             c.SetDouble("extra", 1.0);
             c.SetString("more", "x");
         },
         3},
        {"any values", 9, 1595,
         [](std::string&, GenericVariableCollection& c) {
             // The matcher looks at names and types, not values, so a polarity of 77 and an
             // arbitrary table text still lead to set 9. The types are kept as declared here,
             // unlike in the cases above that expect 0.
             c.SetInt("pol", 77);
             c.SetString("vtable_load", "anything");
         },
         9},
        {"one letter in another case", 3, 563,
         [](std::string& t, GenericVariableCollection&) { t[t.find("Cout")] = 'c'; }, 0},
        {"one digit changed", 3, 563,
         [](std::string& t, GenericVariableCollection&) { t[t.find("4.0")] = '5'; }, 0},
        {"a block comment", 3, 563, [](std::string& t, GenericVariableCollection&) { t.insert(0, "/*x*/"); },
         0},
        {"blanks, tabs and newlines", 3, 563,
         [](std::string& t, GenericVariableCollection&) {
             // The positions are worked out before the first insertion and run from the end to the
             // front, so no insertion shifts a place still to come. They are picked without regard
             // to words, which means the normaliser has to drop blanks wherever they stand.
             for (size_t at : {t.size() - 1, t.size() / 2, size_t(10), size_t(1)})
                 t.insert(at, " \t\n ");
         },
         3},
        {"line comments", 3, 563,
         [](std::string& t, GenericVariableCollection&) {
             // The comment holds what looks like a statement, to show that everything up to the
             // line's end is dropped before the texts are compared. It is placed first because its
             // place depends on the script's first semicolon; the leading comment then only pushes
             // the text along.
             t.insert(t.find(';') + 1, "// a comment; Cout = 1;\n");
             t.insert(0, "// first\n");
         },
         3},
        {"string for CString", 9, 1595,
         [](std::string& t, GenericVariableCollection&) {
             // The search resumes at the same position after each replacement. That ends, because
             // "string" with its small letter contains no further "CString".
             for (size_t at = t.find("CString"); at != std::string::npos; at = t.find("CString", at))
                 t.replace(at, 7, "string");
         },
         9},
    };
    cases.insert(cases.end(), std::begin(fixed), std::end(fixed));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty script gets the variables of set 3, so that its expected 0 comes from the text
        // and not from an empty collection.
        GenericVariableCollection vars = collectionFor(c.textOf ? c.textOf : 3);
        std::string text = c.textOf ? storedText(c.textOf) : "";
        // The edit comes before the padding, so characters it adds or removes are made up by the
        // comment lines and the script has exactly the stated length. The other way round, an edit
        // could move the script out of the window the case is about.
        c.edit(text, vars);
        if (c.textOf)
            text = padded(text, c.length);
        // A text that could not be padded to its length would test another window than the case
        // names, so the test stops here instead of reporting a misleading choice.
        ASSERT_EQ(text.size(), c.length);
        // Choosing must only read the collection: the variables belong to the caller, who runs the
        // chosen step on them next.
        const std::string before = snapshot(vars);
        EXPECT_EQ(chooseEquations(vars, text), c.want);
        EXPECT_EQ(snapshot(vars), before);
    }
}

// A design keeps the script its CAM was saved with: the texts of the earlier library files choose the set
// of their script (each at its first set's length as held), FILTERBIQUAD 1.1.0 and 1.2.0 the sets of
// their own steps; the library's texts still choose theirs.
TEST(EqnpackChooser, EarlierLibraryTextsChooseTheSetsOfTheirScripts)
{
    // A stored text as a script: "CString" is what the normaliser makes of "string".
    auto script = [](std::string t) {
        // Replacing in place and searching on from the same position ends for the same reason as
        // in the chooser's "string for CString" case. The script is taken by value, so the stored
        // text itself stays as it is.
        for (size_t at = t.find("CString"); at != std::string::npos; at = t.find("CString", at))
            t.replace(at, 7, "string");
        return t;
    };
    const std::vector<eqnpack::CompiledSet>& sets = eqnpack::CompiledSets();
    // Each stored script names the sets that carry it, and the first of them is used. Padding to
    // that set's own reference length puts the script in its window, so the first pass finds it
    // even if a repeat with the same text exists.
    for (const eqnpack::StoredScript& k : eqnpack::kStoredScripts) {
        SCOPED_TRACE(k.id);
        const eqnpack::CompiledSet& set = sets[size_t(k.sets[0] - 1)];
        GenericVariableCollection vars = collectionFor(set.number);
        EXPECT_EQ(chooseEquations(vars, padded(script(set.storedText), size_t(set.referenceLength))), set.number);
        // This script is the exception: its earlier versions computed differently, so pointing
        // their texts at the present set would change a design's results. They have sets of their
        // own, 54 and 55, checked after this loop, and the set must therefore carry no earlier
        // text.
        if (std::string(k.id) == "FILTERBIQUAD") {
            EXPECT_EQ(set.earlierText, nullptr) << "its earlier scripts have steps of their own";
            continue;
        }
        ASSERT_NE(set.earlierText, nullptr);
        // If the two texts were equal, the check below would merely repeat the one above. One side
        // is made a std::string so that the characters are compared and not two addresses.
        EXPECT_NE(std::string(set.earlierText), set.storedText);
        EXPECT_EQ(chooseEquations(vars, padded(script(set.earlierText), size_t(set.referenceLength))), set.number);
    }
    // These two sets belong to the earlier biquad scripts. Each holds its script as its own stored
    // text, so they are matched in the usual way and not through an earlierText.
    for (int number : {54, 55}) {
        const eqnpack::CompiledSet& set = sets[size_t(number - 1)];
        GenericVariableCollection vars = collectionFor(number);
        EXPECT_EQ(chooseEquations(vars, padded(script(set.storedText), size_t(set.referenceLength))), number);
    }
}

// The steps of sets 1 to 18 on chosen inputs: exact answer texts, nothing written into the collection.
TEST(EqnpackSteps, SetsOneToEighteenAnswerExactly)
{
    using Inputs = std::vector<std::pair<std::string, double>>;
    // Every input is given as a double, whatever its declared type, to keep the tables of cases
    // uniform; the loop at the end converts it. Inputs a case does not name keep the zero or the
    // empty text that collectionFor gave them.
    struct Case
    {
        const char* name;
        int set;
        Inputs inputs; // integers are set through their declared type
        std::string text;
        std::string want;
    };
    // Three elements of five characters each: 1.000, 2.000 and 3.000. The expected answers of set
    // 9 fit 3 * (element - Cbias) / Cout with a limit of 4. With Cbias 0.5 and Cout 1 the first
    // element gives 3 * 0.5 = 1.5, and the second gives 4.5, which is limited to 4.
    const std::string table = ";003;2;05;,x1.0002.0003.000";
    // All capacitors are 1, so the expected outputs are simple fractions, while the samples of the
    // input and of the two outputs differ between clock steps. A step that read the wrong sample
    // would therefore give another number.
    const Inputs biquad = {{"CA1", 1},
                           {"CA2", 1},
                           {"CB1", 1},
                           {"CB2", 1},
                           {"C1", 1},
                           {"C2", 1},
                           {"C3", 1},
                           {"C4", 1},
                           {"Cp", 1},
                           {"Cpp", 1},
                           {"In_CLOCKA_0", 1},
                           {"In_CLOCKA_1", 1},
                           {"In_CLOCKA_2", 0.5},
                           {"Out_CLOCKA_1", 0.5},
                           {"Out_CLOCKA_2", 1},
                           {"A1out_CLOCKA_1", 0.25}};
    // The base is taken by value, so the shared list stays unchanged from case to case. The
    // additions come after it and are set in that order.
    auto with = [](Inputs base, const Inputs& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const Inputs osc = {{"CA1", 1}, {"CA2", 1}, {"CB1", 1}, {"CB2", 1}, {"C1", 1},
                        {"C2", 1},  {"C3", 1},  {"C4", 1},  {"A", 1},   {"A1out_CLOCKA_1", 0.5}};
    // The bit search of set 1 shows its rule: with code 64 the level is 64 * 3 / 128 = 1.5. An
    // input of 2.0 lies above it, so the next bit, 32, is added and gives 96; an input of exactly
    // 1.5 does not, so 32 is taken off and gives 32. Elsewhere the ratios can be followed
    // directly: set 3 with input 1, Cin 5 and Cout 1 gives 5, limited to 4, and a zero Cout gives
    // an infinity, limited to 4 in size.
    const Case cases[] = {
        {"1: frame start",
         1,
         {{"count_CLOCKB_2", 5}, {"Out_CLOCKB_1", 50.0}},
         "",
         "Out 100.0000000000 count 9 nextcode 0 thisbit 0"},
        {"1: frame start, data 1",
         1,
         {{"count_CLOCKB_2", 5}, {"Out_CLOCKB_1", 105.0}},
         "",
         "Out -5.0000000000 count 9 nextcode 0 thisbit 0"},
        {"1: first bit set",
         1,
         {{"CLOCKAPHASE1", 1}, {"CLOCKBPHASE1", 1}, {"count_CLOCKB_2", 8}, {"In_CLOCKB_2", 0.3}},
         "",
         "Out 105.0000000000 count 7 nextcode 64 thisbit 64"},
        {"1: first bit clear",
         1,
         {{"CLOCKAPHASE1", 1}, {"CLOCKBPHASE1", 1}, {"count_CLOCKB_2", 8}},
         "",
         "Out 5.0000000000 count 7 nextcode -64 thisbit 64"},
        {"1: next bit above",
         1,
         {{"CLOCKAPHASE1", 1},
          {"CLOCKBPHASE1", 1},
          {"count_CLOCKB_2", 7},
          {"thisbit_CLOCKB_2", 64},
          {"nextcode_CLOCKB_2", 64},
          {"In_CLOCKB_2", 2.0}},
         "",
         "Out 105.0000000000 count 6 nextcode 96 thisbit 32"},
        {"1: next bit at the level",
         1,
         {{"CLOCKAPHASE1", 1},
          {"CLOCKBPHASE1", 1},
          {"count_CLOCKB_2", 7},
          {"thisbit_CLOCKB_2", 64},
          {"nextcode_CLOCKB_2", 64},
          {"In_CLOCKB_2", 1.5}},
         "",
         "Out 5.0000000000 count 6 nextcode 32 thisbit 32"},
        {"1: between bits",
         1,
         {{"CLOCKAPHASE1", 1}, {"count_CLOCKB_1", 8}, {"nextcode_CLOCKB_1", 12}},
         "",
         "Out -5.0000000000 count 8 nextcode 12 thisbit 0"},
        {"2: high-Q low-pass", 2, with(biquad, {{"filt", 1}, {"CLOCKAPHASE1", 1}, {"isp", 1}}), "hq_lp_p1",
         "A1out 0.5000000000 Out 0.7500000000"},
        {"2: high-Q band-pass, phase 1: A takes Out", 2,
         with(biquad, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"isp", 1}}), "hq_bp",
         "A1out 0.0000000000 Out 0.5000000000"},
        {"2: high-Q band-pass, phase 2: B takes A1", 2,
         with(biquad, {{"filt", 3}, {"CLOCKAPHASE1", 0}, {"isp", 1}}), "hq_bp",
         "A1out 0.1875000000 Out 0.6250000000"},
        {"2: low-Q", 2, with(biquad, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"isp", 1}}), "lq_lp",
         "A1out 0.2500000000 Out 0.0833333333"},
        {"2: lq_bp, phase 2 sampling: phase 1, as its circuit", 2,
         with(biquad, {{"filt", 2}, {"CLOCKAPHASE1", 1}, {"isp", 2}}), "lq_bp",
         "A1out 0.2500000000 Out 0.4166666667"},
        {"2: lq_bp, phase 1 sampling", 2, with(biquad, {{"filt", 2}, {"CLOCKAPHASE1", 1}, {"isp", 1}}),
         "lq_bp", "A1out 0.2500000000 Out 0.4166666667"},
        // The scripts of the earlier files: 1.2.0's low-Q band-pass followed the sampling phase, 1.1.0's
        // high-Q forms took A1 into B on the phase A takes In.
        {"55: lq_bp, phase 2 sampling", 55, with(biquad, {{"filt", 2}, {"CLOCKAPHASE1", 1}, {"isp", 2}}),
         "lq_bp", "A1out 0.0000000000 Out 0.5000000000"},
        {"55: high-Q band-pass, phase 2", 55, with(biquad, {{"filt", 3}, {"CLOCKAPHASE1", 0}, {"isp", 1}}),
         "hq_bp", "A1out 0.1875000000 Out 0.6250000000"},
        {"54: high-Q band-pass", 54, with(biquad, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"isp", 1}}), "hq_bp",
         "A1out 0.2500000000 Out 0.6250000000"},
        {"54: lq_bp, phase 2 sampling", 54, with(biquad, {{"filt", 2}, {"CLOCKAPHASE1", 1}, {"isp", 2}}),
         "lq_bp", "A1out 0.0000000000 Out 0.5000000000"},
        {"3: zero phase",
         3,
         {{"pol", 1}, {"isp", 1}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_1", 1}, {"Cin", 2}, {"Cout", 1}},
         "",
         "Out 0.0000000000"},
        {"3: gain",
         3,
         {{"pol", 1}, {"isp", 1}, {"In_CLOCKA_1", 1}, {"Cin", 2}, {"Cout", 1}},
         "",
         "Out 2.0000000000"},
        {"3: limited",
         3,
         {{"pol", 1}, {"isp", 1}, {"In_CLOCKA_1", 1}, {"Cin", 5}, {"Cout", 1}},
         "",
         "Out 4.0000000000"},
        {"3: inverting",
         3,
         {{"pol", 2}, {"isp", 1}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}, {"Cin", 1}, {"Cout", 2}},
         "",
         "Out -0.5000000000"},
        {"3: other polarity",
         3,
         {{"pol", 3}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_1", 1}, {"Cin", 1}, {"Cout", 1}},
         "",
         "Out 0.0000000000"},
        {"3: zero capacitor",
         3,
         {{"pol", 2}, {"isp", 1}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}, {"Cin", 1}},
         "",
         "Out -4.0000000000"},
        {"4: gain", 4, {{"In_CLOCKA_0", 1}, {"Cin", 1}, {"Cout", 2}}, "", "Out -0.5000000000"},
        {"4: zero capacitor", 4, {{"In_CLOCKA_0", 1}, {"Cin", 1}}, "", "Out -4.0000000000"},
        {"5: held output unlimited",
         5,
         {{"type", 2},
          {"Out_CLOCKA_1", 6},
          {"ctrl", 3},
          {"vref", -1},
          {"C1", 1},
          {"C2", 0.5},
          {"Control_CLOCKA_1", -1},
          {"inv", 1}},
         "",
         "Out 6.0000000000 Invert 5.0000000000"},
        {"5: reference input",
         5,
         {{"type", 1}, {"ctrl", 2}, {"Reference_CLOCKA_1", 1}, {"Control_CLOCKA_1", 0.5}},
         "",
         "Out 0.0000000000 Invert 5.0000000000"},
        {"5: inverted gain",
         5,
         {{"type", 1},
          {"CLOCKAPHASE1", 1},
          {"Invert_CLOCKA_1", 5},
          {"In_CLOCKA_0", 0.5},
          {"In_CLOCKA_1", 9},
          {"Cin", 2},
          {"Cout", 1}},
         "",
         "Out -1.0000000000 Invert 5.0000000000"},
        {"5: lossy integrator",
         5,
         {{"type", 2},
          {"CLOCKAPHASE1", 1},
          {"Invert_CLOCKA_1", -5},
          {"In_CLOCKA_1", 1},
          {"Cin", 1},
          {"Cint", 1},
          {"Cout", 1},
          {"Out_CLOCKA_1", 1}},
         "",
         "Out 1.0000000000 Invert -5.0000000000"},
        {"6: sampling", 6, {{"isp", 1}, {"In_CLOCKA_1", 5}, {"Out_CLOCKA_1", 1}}, "", "Out 4.0000000000"},
        {"6: holding",
         6,
         {{"isp", 1}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_1", 5}, {"Out_CLOCKA_1", -6}},
         "",
         "Out -4.0000000000"},
        {"7: clock B holds",
         7,
         {{"reset", 2}, {"pol", 1}, {"isp", 1}, {"Out_CLOCKB_1", 1.5}},
         "",
         "Out 1.5000000000"},
        {"7: clock B plays no part",
         7,
         {{"reset", 1},
          {"pol", 1},
          {"isp", 1},
          {"In_CLOCKA_1", 1},
          {"Cint", 2},
          {"Cin", 1},
          {"Out_CLOCKA_1", 0.25}},
         "",
         "Out 0.7500000000"},
        {"7: hold phase",
         7,
         {{"reset", 1}, {"pol", 1}, {"isp", 1}, {"CLOCKAPHASE1", 1}, {"Out_CLOCKA_1", 0.25}},
         "",
         "Out 0.2500000000"},
        {"7: reset",
         7,
         {{"reset", 2},
          {"pol", 1},
          {"isp", 1},
          {"CLOCKBPHASE1", 1},
          {"Rin_CLOCKB_2", 0.5},
          {"Out_CLOCKA_1", 3}},
         "",
         "Out 0.0000000000"},
        {"7: other polarity",
         7,
         {{"reset", 1}, {"pol", 0}, {"isp", 2}, {"In_CLOCKA_0", 1}, {"Cint", 1}, {"Cin", 1}},
         "",
         "Out -1.0000000000"},
        {"8: first step from A", 8, with(osc, {{"TZERO", 1}, {"CLOCKAPHASE1", 1}}), "",
         "A1out 2.3333333333 Out 0.3333333333"},
        {"8: later step", 8, with(osc, {{"CLOCKAPHASE1", 1}}), "", "A1out 1.9166666667 Out 0.1666666667"},
        {"8: held phase unlimited",
         8,
         {{"Out_CLOCKA_1", 6}, {"A1out_CLOCKA_1", -5}},
         "",
         "A1out -5.0000000000 Out 6.0000000000"},
        {"9: table restarts",
         9,
         {{"CLOCKAPHASE1", 1}, {"count_CLOCKA_1", 3}, {"cnt1", 3}, {"Cbias", 0.5}, {"Cout", 1}},
         table,
         "Out 1.5000000000 count 0.0000000000"},
        {"9: next element",
         9,
         {{"CLOCKAPHASE1", 1}, {"count_CLOCKA_1", 0}, {"cnt1", 3}, {"Cbias", 0.5}, {"Cout", 1}},
         table,
         "Out 4.0000000000 count 1.0000000000"},
        {"9: zero phase holds",
         9,
         {{"hold", 2}, {"Out_CLOCKA_1", 7}, {"count_CLOCKA_1", 5}},
         table,
         "Out 7.0000000000 count 5.0000000000"},
        {"9: zero phase zeroes",
         9,
         {{"hold", 1}, {"outp", 2}, {"CLOCKAPHASE1", 1}, {"Out_CLOCKA_1", 7}},
         table,
         "Out 0.0000000000 count 0.0000000000"},
        {"10: third and fourth left out",
         10,
         {{"CLOCKAPHASE1", 1},
          {"in1", 1},
          {"in2", 2},
          {"in3", 1},
          {"in4", 1},
          {"CinA", 1},
          {"Input1_CLOCKA_1", 1},
          {"CinB", 1},
          {"Input2_CLOCKA_0", 0.5},
          {"Input3_CLOCKA_1", 100},
          {"Input4_CLOCKA_0", 100},
          {"CinC", 1},
          {"CinD", 1},
          {"Cout", 2}},
         "",
         "Out 0.2500000000"},
        {"10: all four",
         10,
         {{"CLOCKAPHASE1", 1},
          {"in1", 2},
          {"in2", 1},
          {"in3", 2},
          {"in4", 3},
          {"CinA", 1},
          {"Input1_CLOCKA_0", 1},
          {"CinB", 1},
          {"Input2_CLOCKA_1", 0.5},
          {"Input3_CLOCKA_1", 2},
          {"Input4_CLOCKA_0", 1},
          {"CinC", 0.5},
          {"CinD", 0.25},
          {"Cout", 1}},
         "",
         "Out 0.2500000000"},
        {"10: zero phase",
         10,
         {{"outp", 2}, {"CLOCKAPHASE1", 1}, {"in1", 1}, {"Input1_CLOCKA_1", 1}, {"CinA", 1}},
         "",
         "Out 0.0000000000"},
        {"11: positive", 11, {{"pol", 1}}, "", "Out 3.0000000000"},
        {"11: negative", 11, {{"pol", 2}}, "", "Out -3.0000000000"},
        {"11: any other", 11, {{"pol", 0}}, "", "Out -3.0000000000"},
        {"12: select 0.0 passes the second input",
         12,
         {{"CLOCKAPHASE1", 1}, {"type", 1}, {"G2", 1}, {"Input2_CLOCKA_1", 0.5}, {"Cin2", 2}, {"Cout", 1}},
         "",
         "Out 1.0000000000 Select 0.0000000000"},
        {"12: first input inverted",
         12,
         {{"CLOCKAPHASE1", 1},
          {"type", 1},
          {"Select_CLOCKA_1", 5},
          {"G1", -1},
          {"Input1_CLOCKA_0", 0.5},
          {"Cin1", 1},
          {"Cout", 1}},
         "",
         "Out -0.5000000000 Select 5.0000000000"},
        {"12: comparison phase",
         12,
         {{"outp", 2},
          {"CLOCKAPHASE1", 1},
          {"type", 2},
          {"Out_CLOCKA_1", 1},
          {"ctrl", 1},
          {"Control_CLOCKA_1", 1}},
         "",
         "Out 1.0000000000 Select -5.0000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericVariableCollection vars = collectionFor(c.set);
        for (const auto& [name, value] : c.inputs) {
            // A misspelt name in a case would otherwise add a new variable that the step ignores,
            // and the case would quietly test the zero left in the right one.
            GenericVariable* v = vars.Find(name);
            ASSERT_NE(v, nullptr) << name;
            // The declared type decides how the value is stored. Setting an integer variable as a
            // double would change its type in the collection, and the value would no longer be
            // where the step looks for an integer.
            if (v->myType == kGvInt)
                vars.SetInt(name, static_cast<int>(value));
            else
                vars.SetDouble(name, value);
        }
        // The biquad sets, 2 and those numbered above the catalogue's, take their text as a
        // netlist; the others with a text here take a table. A case without text leaves the
        // declared variable empty.
        if (!c.text.empty())
            vars.SetString(c.set == 2 || c.set > eqnpack::kCatalogueSets ? "netlist" : "vtable_load", c.text);
        // The snapshot is taken after all inputs are in, so any difference found later was made by
        // the step.
        const std::string before = snapshot(vars);
        EXPECT_EQ(answerOf(vars, c.set), c.want);
        EXPECT_EQ(snapshot(vars), before);
        // A repeat answers as its primary.
        for (auto [repeat, primary] : {std::pair{13, 3}, {14, 6}, {15, 7}, {16, 8}, {17, 9}, {18, 11}}) {
            // The repeat runs on the very same collection, which it can because it has the script
            // and so the variables of its primary. A set without a repeat in this list goes
            // through without a further check.
            if (primary == c.set) {
                EXPECT_EQ(answerOf(vars, repeat), c.want) << "set " << repeat;
            }
        }
    }
}

// A value that is not a number passes every limit; an infinity is limited.
TEST(EqnpackSteps, NonFiniteValuesPassOrMeetTheLimits)
{
    // Set 4 is an inverting gain, input times Cin over Cout. With both capacitors 0 it computes 0
    // / 0, a NaN. Each comparison with a NaN is false, so neither the upper nor the lower limit
    // replaces it.
    GenericVariableCollection vars = collectionFor(4);
    vars.SetDouble("In_CLOCKA_0", 1.0);
    vars.SetDouble("Cin", 0.0);
    vars.SetDouble("Cout", 0.0);
    const std::string nan = answerOf(vars, 4);
    ASSERT_EQ(nan.rfind("Out ", 0), 0u);
    // The NaN is read back and not compared as text, since its sign, and with it the spelling, may
    // differ. The 4 skips the characters of "Out ".
    EXPECT_TRUE(std::isnan(std::atof(nan.c_str() + 4))) << nan;
    // Minus infinity, inverted by the step, becomes plus infinity, and that does compare as
    // greater than the limit: the answer is the limit, 4.
    vars.SetDouble("In_CLOCKA_0", -std::numeric_limits<double>::infinity());
    vars.SetDouble("Cin", 1.0);
    vars.SetDouble("Cout", 1.0);
    EXPECT_EQ(answerOf(vars, 4), "Out 4.0000000000");
}

// The answers' numbers are the bytes "%2.10f" and "%d" give: signs, values that round to zero, exact
// halves of the tenth decimal (which go to the even digit), large and tiny values, NaN and infinities.
TEST(EqnpackSteps, AnswerNumbersAreWhatPrintfWrites)
{
    // The generic parameter lets one helper serve doubles and integers, as long as the format fits
    // the type. 512 characters are enough for the longest case: the largest double has 309 digits
    // before the point, and ten decimals, the point and a sign bring it to 321.
    auto printed = [](const char* format, auto value) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string("v ") + buffer;
    };
    // The same "v " is given as the literal here as the helper above puts in front, so the two
    // strings can be compared whole.
    auto written = [](double value) {
        std::string answer;
        eqnpack::appendDouble(answer, "v ", value);
        return answer;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tie = std::ldexp(1.0, -11); // 0.00048828125: its eleventh decimal is a 5
    // The multiples of the tie show both directions of rounding to even: 0.00048828125 goes down
    // to 0.0004882812, while three times that, 0.00146484375, goes up to 0.0014648438. The values
    // just below and above 5e-11 lie on either side of the smallest number that does not print as
    // zero, and 9.99999999995 sits where a carry could run through all the digits.
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.5,
                            -2.5,
                            1e-11,
                            -1e-11,
                            4.9e-11,
                            -5.1e-11,
                            tie,
                            -tie,
                            3 * tie,
                            1 + tie,
                            -7 * tie,
                            0.1,
                            -0.3,
                            2.675,
                            123456.78901,
                            1e15,
                            -1e15,
                            4.5e16,
                            1e20,
                            1e300,
                            -1e300,
                            1e-300,
                            5e-324,
                            -5e-324,
                            1.7976931348623157e308,
                            9.99999999995,
                            0.99999999995,
                            nan,
                            -nan,
                            inf,
                            -inf};
    for (double v : cases)
        EXPECT_EQ(written(v), printed("%2.10f", v)) << v;
    // Random values over the magnitudes the cells and CAMs meet and beyond, and the grid of exact
    // halves of the tenth decimal.
    std::mt19937_64 random(64);
    // A signed fraction times a power of ten spreads the values evenly over the magnitudes, which
    // a single uniform range would not: there nearly all would be large. The generator has a fixed
    // seed, so a failure can be repeated.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-14, 22);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        // An assertion that stops is used in the large loops, so that one wrong rule does not
        // print many thousands of failures; the short list above reports all its cases.
        ASSERT_EQ(written(v), printed("%2.10f", v)) << v;
    }
    // Odd k give numbers with exactly eleven decimals ending in 5, the true halves; even k give
    // multiples of 0.0009765625, which fit ten decimals and need no rounding. Every product is
    // exact in a double, and the range runs to about 9.77 on both sides.
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k * tie;
        ASSERT_EQ(written(v), printed("%2.10f", v)) << v;
    }
    // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
    // literal. It is the case whose negation overflows, which a conversion that starts by dropping
    // the sign has to handle.
    for (int v : {0, 7, -7, 2147483647, -2147483647 - 1}) {
        std::string answer;
        eqnpack::appendInt(answer, "v ", v);
        EXPECT_EQ(answer, printed("%d", v));
    }
}

namespace {

// The input cell's set (20) in its output mode, differential, with its corner and sample rate.
GenericVariableCollection outputModeInputCell()
{
    // The remaining variables stay zero. Faa at 228 lies above the threshold 224 of the corner
    // table and not above 232, so the corner is 228 itself. With mode 1 this set answers Out and
    // A1out; the test later switches to mode 2, where it answers other names.
    GenericVariableCollection vars = collectionFor(20);
    vars.SetInt("mode", 1);
    vars.SetInt("filt", 2);
    vars.SetInt("diff", 1);
    vars.SetDouble("G", 1.0);
    vars.SetDouble("Faa", 228.0);
    vars.SetDouble("sample_rate", 1e6);
    return vars;
}

} // namespace

// The step with its reads bound by their places gives the numbers the step by name gives, call after
// call: while bound, after the collection's layout changed (bound anew), after a parameter turned the
// step onto another read and other numbers (the input cell's output mode answers its pin: no numbers
// until their literals are given, the new read bound), and with room to bind two reads only.
TEST(EqnpackSteps, BoundReadsGiveWhatReadsByNameGive)
{
    // 64 is more room than the step has reads, so all can be bound. With 2, the reads beyond the
    // second must be looked up by name on every call, and the numbers have to come out the same.
    for (int room : {64, 2}) {
        SCOPED_TRACE(room);
        GenericVariableCollection vars = outputModeInputCell();
        // The step only points at these arrays, so they are declared before it and live as long.
        // Null entries mark a step that has bound nothing yet, and what the test later writes into
        // the literals is seen by the step without setting it up again.
        std::vector<const void*> places(kEquationReadPlaces);
        std::vector<EquationInputSlot> reads(static_cast<size_t>(room));
        const char* literals[8] = {};
        double values[8] = {};
        EquationBoundStep step{places.data(), kEquationReadPlaces, reads.data(), room, 0, 0, 0, 0, literals, 0, values, 0};
        // The input cell with its output mode reads 11 variables, in mode 2 its pin as well.
        int made = 11;
        // Thirty calls on one bound step: it is bound at 0, meets a changed layout at 10 and a
        // changed mode at 20. The calls between show that the bindings hold.
        for (int k = 0; k < 30; ++k) {
            SCOPED_TRACE(k);
            // The inputs and held outputs move on every call. A binding that kept an old value or
            // pointed at the wrong variable would then give a number different from the step by
            // name.
            vars.SetDouble("In_pos_CLOCKA_0", 2.0 + 0.4 * std::sin(0.3 * k));
            vars.SetDouble("In_neg_CLOCKA_0", 2.0 - 0.4 * std::sin(0.3 * k));
            vars.SetDouble("In_CLOCKA_0", 0.7 * std::cos(0.2 * k));
            vars.SetDouble("A1out_CLOCKA_1", 0.01 * k);
            vars.SetDouble("Out_CLOCKA_1", -0.02 * k);
            // The step does not use this variable, but adding it can move the others within the
            // collection. The bindings may not be trusted after that, and all reads are expected
            // to go by name once more in this call.
            if (k == 10)
                vars.SetInt("unrelated", 3);
            if (k == 20)
                vars.SetInt("mode", 2);
            // The step by name runs first on the same values and serves as the reference, for the
            // numbers and for the literals the bound form is to expect.
            EquationAnswerValue byName[8];
            const int n = ExecuteEquationValues(vars, 20, byName, 8);
            ASSERT_GT(n, 0);
            // In the calls that bind, each read is made by name once, whether or not there is room
            // to keep it, so the count is the full number of reads in both runs of the outer loop.
            int unbound = k == 0 || k == 10 ? made : 0;
            if (k == 0 || k == 20) {
                if (k == 20) {
                    // The mode has changed but the step still holds the literals of the old
                    // answer. It must give no numbers then, because the caller would put them
                    // under the wrong names; the call does, however, carry out its reads.
                    EXPECT_EQ(ExecuteEquationsBound(vars, 20, step), 0) << "numbers after other literals";
                    // With enough room only the newly met read of the pin goes by name. With room
                    // for two, the 9 unbound reads of the earlier 11 go by name as before and the
                    // pin makes 10.
                    EXPECT_EQ(step.readsByName, room > 2 ? 1 : made - 2 + 1) << "the pin's read";
                    // From here on the step knows 12 reads, and the counts expected below must
                    // follow.
                    ++made;
                }
                // The count and the literals together tell the bound step which answer its caller
                // is ready for. They come from the step by name, at the first call and again after
                // the mode changed, and remain valid as long as the answer keeps its shape.
                step.answerCount = n;
                for (int i = 0; i < n; ++i)
                    literals[i] = byName[i].literal;
            }
            ASSERT_EQ(ExecuteEquationsBound(vars, 20, step), n);
            for (int i = 0; i < n; ++i) {
                EXPECT_FALSE(byName[i].isInteger);
                // Bit i of this mask marks number i as an integer. This set answers in doubles
                // alone, so every bit looked at must be clear.
                EXPECT_EQ((step.integers >> i) & 1, 0u);
                EXPECT_EQ(std::memcmp(&values[i], &byName[i].value, sizeof(double)), 0) << i;
            }
            // Every read bound but those without room.
            EXPECT_EQ(step.readsByName, unbound ? unbound : room > 2 ? 0 : made - 2);
            // The slots in use are counted, not the reads met: 2 in the small run, and in the
            // large one 11 at first and 12 after the change of mode.
            EXPECT_EQ(step.readCount, std::min(room, made));
        }
    }
}

// A number that is no set, or a buffer too short for the answer, gives 0 and leaves the buffer alone.
TEST(EqnpackSteps, UnknownSetsAndShortBuffersWriteNothing)
{
    GenericVariableCollection vars = collectionFor(11);
    vars.SetInt("pol", 1);
    struct Case
    {
        int set;
        // Sets run from 1 to 55, so 0, -1 and 56 lie just outside. The two sizes for set 11 are a
        // buffer that could not even hold the number and one that is a single character short,
        // lacking only the terminator's place.
        int size;
    } cases[] = {{0, 15000}, {-1, 15000}, {56, 15000}, {11, 5}, {11, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.set) + " in " + std::to_string(c.size));
        // The buffer is really 15000 characters long whatever size is claimed. A step that wrote
        // beyond the claimed size would therefore change bytes the comparison below can see,
        // without leaving the memory the test owns.
        std::vector<char> buffer(15000, '#');
        buffer[0] = '\x01';
        const std::vector<char> before = buffer;
        EXPECT_EQ(ExecuteEquations(vars, c.set, buffer.data(), c.size), 0);
        EXPECT_EQ(buffer, before);
    }
    // "Out 3.0000000000" and its terminator fit in 17.
    std::vector<char> buffer(17, '#');
    // "Out " has 4 characters and the number 12, so 16 and the terminator make 17. The size
    // includes the terminator, which is why 16 was refused above.
    EXPECT_EQ(ExecuteEquations(vars, 11, buffer.data(), 17), 1);
    EXPECT_STREQ(buffer.data(), "Out 3.0000000000");

    // The numbers' form gives none for a number that is no set or fewer places than numbers.
    EquationAnswerValue values[4];
    for (int set : {0, -1, 56})
        EXPECT_EQ(ExecuteEquationValues(vars, set, values, 4), 0) << set;
    // No places, given as a null pointer or as a count of 0, yields no numbers, as an unknown set
    // does. One place is enough for set 11, whose answer is a single number.
    EXPECT_EQ(ExecuteEquationValues(vars, 11, nullptr, 4), 0);
    EXPECT_EQ(ExecuteEquationValues(vars, 11, values, 0), 0);
    ASSERT_EQ(ExecuteEquationValues(vars, 11, values, 1), 1);
    EXPECT_STREQ(values[0].literal, "Out ");
    EXPECT_EQ(values[0].value, 3.0);
    GenericVariableCollection cell = collectionFor(19); // four numbers
    // The numbers are given completely or not at all: three places for four numbers yield 0, not
    // 3. A caller can thus take any count above 0 as a whole answer.
    EXPECT_EQ(ExecuteEquationValues(cell, 19, values, 3), 0);
    EXPECT_EQ(ExecuteEquationValues(cell, 19, values, 4), 4);
}

namespace {

using Inputs = std::vector<std::pair<std::string, double>>;

// A collection of the set's declarations with the given values; integers through their declared type.
GenericVariableCollection collectionWith(int set, const Inputs& inputs, const std::string& text = "")
{
    GenericVariableCollection vars = collectionFor(set);
    for (const auto& [name, value] : inputs) {
        GenericVariable* v = vars.Find(name);
        // A function that returns a value cannot use a fatal assertion, so an unknown name is
        // reported and then skipped; without the skip the next statement would follow a null
        // pointer.
        EXPECT_NE(v, nullptr) << name;
        if (!v)
            continue;
        if (v->myType == kGvInt)
            vars.SetInt(name, static_cast<int>(value));
        else
            vars.SetDouble(name, value);
    }
    // An empty text leaves the variable as collectionFor made it. Only the table variable can be
    // set this way, so sets that take a netlist are not for this helper.
    if (!text.empty())
        vars.SetString("vtable_load", text);
    return vars;
}

struct StepCase
{
    // Shown by the trace when a case fails. By habit it begins with the set's number, since many
    // cases share one list.
    std::string name;
    int set;
    Inputs inputs;
    std::string want; // "nan" for an answer whose only value is not a number
    // The default lets the many cases without a table leave this last field out of their braces.
    std::string table = "";
};

void checkSteps(const std::vector<StepCase>& cases)
{
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh collection, so neither values nor a table carry over and the
        // order of the cases does not matter.
        GenericVariableCollection vars = collectionWith(c.set, c.inputs, c.table);
        const std::string before = snapshot(vars);
        // Through answerOf the numbers' form of the step is checked as well, so each case in these
        // lists covers both ways of asking for an answer.
        const std::string got = answerOf(vars, c.set);
        if (c.want == "nan")
            EXPECT_TRUE(got.rfind("Out ", 0) == 0 && std::isnan(std::atof(got.c_str() + 4))) << got;
        else
            EXPECT_EQ(got, c.want);
        EXPECT_EQ(snapshot(vars), before);
    }
}

// A table of 256 elements of four characters, each its own index.
std::string indexTable()
{
    // The head gives 256 elements of four characters, in the same layout as the short table of set
    // 9.
    std::string t = ";256;2;04;,x";
    char element[8];
    for (int i = 0; i < 256; ++i) {
        // The width of 4 is what makes the table readable by position: 7 becomes three blanks and
        // a 7, 255 one blank and three digits. With the 12 characters of the head, element i
        // starts at 12 + 4 * i, and the table is 1036 characters long.
        std::snprintf(element, sizeof element, "%4d", i);
        t += element;
    }
    return t;
}

} // namespace

// The cells' corner frequency: the first threshold of the table that Faa exceeds.
TEST(EqnpackCells, CornerSelectionTakesTheFirstThresholdExceeded)
{
    // Each row holds a threshold and the corner that applies above it. The thresholds fall from
    // row to row, so the first one exceeded is also the highest one exceeded.
    const double table[63][2] = {
        {468.5, 470}, {465, 467},   {461, 463},   {457.5, 459}, {454, 456},   {450, 452},   {446, 448},
        {442.5, 444}, {439, 441},   {435, 437},   {431, 433},   {427, 429},   {423, 425},   {419, 421},
        {414.5, 417}, {410, 412},   {406, 408},   {402, 404},   {397.5, 400}, {392.5, 395}, {388, 390},
        {383.5, 386}, {378.5, 381}, {373.5, 376}, {368.5, 371}, {363.5, 366}, {358, 361},   {352.5, 355},
        {347.5, 350}, {342.5, 345}, {337, 340},   {331.5, 334}, {326.5, 329}, {321, 324},   {315, 318},
        {309, 312},   {303, 306},   {297, 300},   {291, 294},   {285, 288},   {278.5, 282}, {271.5, 275},
        {264, 268},   {256, 260},   {248, 252},   {240, 244},   {232, 236},   {224, 228},   {216, 220},
        {207.5, 212}, {198, 203},   {188, 193},   {177.5, 183}, {166.5, 172}, {155, 161},   {143, 149},
        {130, 137},   {116, 123},   {101, 109},   {84.5, 93},   {66, 76},     {45, 56},     {21, 34}};
    for (size_t i = 0; i < 63; ++i) {
        SCOPED_TRACE(table[i][0]);
        // At a threshold the next row's value holds; just above it, the row's own.
        EXPECT_EQ(eqnpack::CornerFrequency(table[i][0]), i + 1 < 63 ? table[i + 1][1] : 8.0);
        // The comparison is strict. At 465 the second row does not apply and the third gives 463;
        // at 465.01 the second row gives 467. At the last threshold, 21, no row is left and the
        // result is 8. The step of 0.01 is smaller than the gap between any two thresholds, so it
        // cannot reach the next one up.
        EXPECT_EQ(eqnpack::CornerFrequency(table[i][0] + 0.01), table[i][1]);
    }
    // Beyond the table's ends the result stays at 470 above and 8 below, also for zero and
    // negative values. A NaN exceeds no threshold, so it ends at 8 as well.
    const std::pair<double, double> named[] = {{468.5, 467}, {468.51, 470}, {21, 8},  {21.5, 34},
                                               {600, 470},   {0, 8},        {-50, 8}, {std::nan(""), 8}};
    for (auto [faa, want] : named)
        EXPECT_EQ(eqnpack::CornerFrequency(faa), want) << faa;
}

// The input/output cells and the comparator.
TEST(EqnpackCells, CellAndComparatorStepsAnswerExactly)
{
    // The tail of set 19's answers while its filter is at rest. It starts with a blank because it
    // follows directly on the second number.
    const std::string zero4 = " A1out 0.0000000000 A2out 0.0000000000";
    // The input numbers can be followed by hand. A difference of 2.01 - 2.0 is 0.01; with chop 2
    // and G 100 the gain is 128, giving 1.28, and with chop 3 and G 10 it is 16, giving 0.16,
    // while chop 1 and 4 apply none. Inputs are held between 0 and 5 before they are subtracted: 9
    // and 2 give 3, not 7. A single-ended input is taken against 2. In the output direction 1.0
    // becomes 2 + 0.5 and 2 - 0.5.
    std::vector<StepCase> cases = {
        {"22: memoryless filter",
         22,
         {{"sample_rate", 100000},
          {"Faa", 100},
          {"filt", 2},
          {"diff", 1},
          {"chop", 1},
          {"In_pos_CLOCKA_0", 3},
          {"In_neg_CLOCKA_0", 1},
          {"A1out_CLOCKA_1", 1.0},
          {"Out_CLOCKA_1", -3.0}},
         "Out 2.0000000000 A1out -2.0000000000"},
        {"22: a filtered step",
         22,
         {{"sample_rate", 100000},
          {"Faa", 0},
          {"filt", 2},
          {"diff", 1},
          {"chop", 1},
          {"In_pos_CLOCKA_0", 3},
          {"In_neg_CLOCKA_0", 1}},
         "Out 0.1006393635 A1out -0.4486409779"},
        {"22: input limiting",
         22,
         {{"diff", 1}, {"chop", 1}, {"filt", 1}, {"In_pos_CLOCKA_0", 7}, {"In_neg_CLOCKA_0", -1}},
         "Out 4.0000000000 A1out 0.0000000000"},
        {"22: gain 128",
         22,
         {{"diff", 1},
          {"chop", 2},
          {"G", 100},
          {"filt", 1},
          {"In_pos_CLOCKA_0", 2.01},
          {"In_neg_CLOCKA_0", 2.0}},
         "Out 1.2800000000 A1out 0.0000000000"},
        {"22: gain 16",
         22,
         {{"diff", 1},
          {"chop", 3},
          {"G", 10},
          {"filt", 1},
          {"In_pos_CLOCKA_0", 2.01},
          {"In_neg_CLOCKA_0", 2.0}},
         "Out 0.1600000000 A1out 0.0000000000"},
        {"22: no gain, chop 1",
         22,
         {{"diff", 1},
          {"chop", 1},
          {"G", 100},
          {"filt", 1},
          {"In_pos_CLOCKA_0", 2.01},
          {"In_neg_CLOCKA_0", 2.0}},
         "Out 0.0100000000 A1out 0.0000000000"},
        {"22: no gain, chop 4",
         22,
         {{"diff", 1},
          {"chop", 4},
          {"G", 100},
          {"filt", 1},
          {"In_pos_CLOCKA_0", 2.01},
          {"In_neg_CLOCKA_0", 2.0}},
         "Out 0.0100000000 A1out 0.0000000000"},
        {"22: single ended",
         22,
         {{"diff", 0}, {"chop", 1}, {"filt", 1}, {"In_pos_CLOCKA_0", 2.5}, {"In_neg_CLOCKA_0", 9}},
         "Out 0.5000000000 A1out 0.0000000000"},
        {"19: mode 1, 4.0",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", 4.0}},
         "Out_pos 4.0000000000 Out_neg 0.0000000000" + zero4},
        {"19: mode 1, 4.5",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", 4.5}},
         "Out_pos 4.5000000000 Out_neg 0.0000000000" + zero4},
        {"19: mode 1, 7.0",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", 7.0}},
         "Out_pos 5.0000000000 Out_neg 0.0000000000" + zero4},
        {"19: mode 1, -4.5",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", -4.5}},
         "Out_pos 0.0000000000 Out_neg 4.5000000000" + zero4},
        {"19: mode 1, -7.0",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", -7.0}},
         "Out_pos 0.0000000000 Out_neg 5.0000000000" + zero4},
        {"19: mode 1, 100.5",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", 100.5}},
         "Out_pos 0.5000000000 Out_neg 0.5000000000" + zero4},
        {"19: mode 1, 1.0",
         19,
         {{"mode", 1}, {"In_CLOCKA_0", 1.0}},
         "Out_pos 2.5000000000 Out_neg 1.5000000000" + zero4},
        {"19: mode 0, 0.0",
         19,
         {{"mode", 0}, {"In_CLOCKA_0", 0.0}},
         "Out_pos 0.0000000000 Out_neg 5.0000000000" + zero4},
        {"19: mode 3, 0.1",
         19,
         {{"mode", 3}, {"In_CLOCKA_0", 0.1}},
         "Out_pos 5.0000000000 Out_neg 0.0000000000" + zero4},
        {"19: mode 0, 103.0",
         19,
         {{"mode", 0}, {"In_CLOCKA_0", 103.0}},
         "Out_pos 3.0000000000 Out_neg 3.0000000000" + zero4},
        {"19: mode 2 filters 0.0 for 150.0",
         19,
         {{"mode", 2}, {"In_CLOCKA_0", 150.0}, {"sample_rate", 100000}, {"Faa", 100}},
         "Out_pos 2.0000000000 Out_neg 2.0000000000" + zero4},
        {"19: mode 2 filters",
         19,
         {{"mode", 2}, {"In_CLOCKA_0", 1.0}, {"sample_rate", 100000}, {"Faa", 100}, {"A1out_CLOCKA_1", 0.5}},
         "Out_pos 2.5000000000 Out_neg 1.5000000000 A1out -1.0000000000 A2out 1.0000000000"},
        {"20: output mode",
         20,
         {{"mode", 2}, {"In_CLOCKA_0", 1.0}, {"In_pos_CLOCKA_0", 3}},
         "Out_pos 2.5000000000 Out_neg 1.5000000000"},
        {"20: input mode",
         20,
         {{"mode", 1}, {"diff", 1}, {"chop", 1}, {"filt", 1}, {"In_pos_CLOCKA_0", 3}, {"In_neg_CLOCKA_0", 2}},
         "Out 1.0000000000 A1out 0.0000000000"},
        {"21: output mode, mux 0",
         21,
         {{"mode", 2}, {"mux", 0}, {"In_CLOCKA_0", 1.0}},
         "Out_D_pos 2.5000000000 Out_D_neg 1.5000000000"},
        {"21: output mode, mux 7",
         21,
         {{"mode", 2}, {"mux", 7}, {"In_CLOCKA_0", -1.0}},
         "Out_D_pos 1.5000000000 Out_D_neg 2.5000000000"},
        {"21: output mode, mux 2",
         21,
         {{"mode", 2}, {"mux", 2}, {"In_CLOCKA_0", 1.0}},
         "Out_B_pos 2.5000000000 Out_B_neg 1.5000000000"},
        {"21: input mode, pair C, negative pin",
         21,
         {{"mode", 1},
          {"mux", 3},
          {"diff", 2},
          {"pin", 2},
          {"chop", 1},
          {"filt", 1},
          {"In_C_neg_CLOCKA_0", 3.5},
          {"In_C_pos_CLOCKA_0", 1},
          {"In_D_neg_CLOCKA_0", 4}},
         "Out 1.5000000000 A1out 0.0000000000"},
        {"23: pair D, limited",
         23,
         {{"mux", 9},
          {"diff", 1},
          {"chop", 1},
          {"filt", 1},
          {"In_D_pos_CLOCKA_0", 9},
          {"In_D_neg_CLOCKA_0", 2},
          {"In_A_pos_CLOCKA_0", 1}},
         "Out 3.0000000000 A1out 0.0000000000"},
        {"23: pair A, positive pin",
         23,
         {{"mux", 1}, {"diff", 2}, {"pin", 1}, {"chop", 1}, {"filt", 1}, {"In_A_pos_CLOCKA_0", 2.75}},
         "Out 0.7500000000 A1out 0.0000000000"},
        {"25: difference equal to the hysteresis",
         25,
         {{"hyst", 2},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 0.01},
          {"OutState_CLOCKA_1", -5}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: hyst 0 is 0.04, within",
         25,
         {{"hyst", 0},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 0.04},
          {"OutState_CLOCKA_1", -5}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: hyst 4 is 0.04, above",
         25,
         {{"hyst", 4},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 0.0401},
          {"OutState_CLOCKA_1", -5}},
         "Out 5.0000000000 OutState 5.0000000000"},
        {"25: internal reference, above",
         25,
         {{"hyst", 1},
          {"inputs", 3},
          {"vref", 0.0},
          {"C1", 1},
          {"C2", 0.5},
          {"pol", 2},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 1.6}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: internal reference, below",
         25,
         {{"hyst", 1},
          {"inputs", 3},
          {"vref", 0.0},
          {"C1", 1},
          {"C2", 0.5},
          {"pol", 1},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 1.4}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: second input",
         25,
         {{"hyst", 1},
          {"inputs", 2},
          {"pol", 1},
          {"isp", 3},
          {"synch", 1},
          {"In_CLOCKA_1", 1.0},
          {"In2_CLOCKA_1", 0.5}},
         "Out 5.0000000000 OutState 5.0000000000"},
        {"25: isp 2 decides on phase 1 only",
         25,
         {{"hyst", 1},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 2},
          {"synch", 1},
          {"In_CLOCKA_1", 1.0},
          {"OutState_CLOCKA_1", -5}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: isp 2 on phase 1",
         25,
         {{"CLOCKAPHASE1", 1},
          {"hyst", 1},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 2},
          {"synch", 1},
          {"In_CLOCKA_1", 1.0},
          {"OutState_CLOCKA_1", -5}},
         "Out 5.0000000000 OutState 5.0000000000"},
        {"25: isp 1 not on phase 1",
         25,
         {{"CLOCKAPHASE1", 1},
          {"hyst", 1},
          {"inputs", 1},
          {"pol", 1},
          {"isp", 1},
          {"synch", 1},
          {"In_CLOCKA_1", 1.0},
          {"OutState_CLOCKA_1", -5}},
         "Out -5.0000000000 OutState -5.0000000000"},
        {"25: synch 3, edge 1, isp 1",
         25,
         {{"CLOCKAPHASE1", 1},
          {"synch", 3},
          {"edge", 1},
          {"isp", 1},
          {"OutState_CLOCKA_1", 5},
          {"OutState_CLOCKA_2", -5}},
         "Out -5.0000000000 OutState 5.0000000000"},
        {"25: synch 2, edge 1, isp 1",
         25,
         {{"CLOCKAPHASE1", 1},
          {"synch", 2},
          {"edge", 1},
          {"isp", 1},
          {"OutState_CLOCKA_1", 5},
          {"OutState_CLOCKA_2", -5}},
         "Out 5.0000000000 OutState 5.0000000000"},
        {"25: synch 3, edge 2, isp 2",
         25,
         {{"synch", 3}, {"edge", 2}, {"isp", 2}, {"OutState_CLOCKA_1", 5}, {"OutState_CLOCKA_2", -5}},
         "Out -5.0000000000 OutState 5.0000000000"},
    };
    // The comparator's cases stand on the edges of its decision. A difference equal to the
    // hysteresis leaves the old state, and one just above switches it: 0.04 stays, 0.0401 changes.
    // With the internal reference, vref 0, C1 1 and C2 0.5 the level lies between 1.4 and 1.6.
    // Where Out and OutState differ, Out shows the older state while OutState already holds the
    // newer one.
    checkSteps(cases);
}

// The first-order sections, held and rectifying gains, multiplier and divider, table transfer and summers.
TEST(EqnpackSteps, SetsTwentySixToFiftyThreeAnswerExactly)
{
    // With all three capacitors 1, the first-order sections give plain halves: an input of 1 on
    // the active phase of filter 1 gives -1 / (1 + 1) = -0.5.
    const Inputs ones = {{"Cin", 1}, {"Cout", 1}, {"Cint", 1}};
    auto with = [](Inputs base, const Inputs& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::string table = indexTable();
    // Set 32 answers index / 1000 with Cbias 0 and Cout 3000.
    auto index = [&](double in, const char* want) {
        // With Cbias 0 and Cout 3000 the answer 3 * element / 3000 shows the index itself, in
        // thousandths. The expected values fit 128 + 128 * in / 3 above zero and 127 + 128 * in /
        // 3 otherwise, cut to whole numbers: 1.5 gives 192, -1.5 gives 63, and 0 belongs to the
        // lower half with 127. Results outside 0 to 255 take the nearest end, so 3.0 gives 255 and
        // not 256.
        return StepCase{"32: index at " + std::to_string(in),
                        32,
                        {{"CLOCKAPHASE1", 1}, {"In_CLOCKA_2", in}, {"Cbias", 0}, {"Cout", 3000}},
                        want,
                        table};
    };
    // The multiplier of set 28 turns Y into a code first: 1.5 * 128 / 3 = 64, and then 2 * 64 *
    // 0.01 = 1.28. A Y of 3.0 would be 128 and is limited to 127, giving 2.54, as an infinite Y
    // does; a NaN counts as code 0. The divider of set 36 goes the other way, 1.28 / (2 * 64) =
    // 0.01. A code of 0 there gives the limit with the sign of X, and 0 if X is 0 too.
    std::vector<StepCase> cases = {
        {"26: filt 1 off phase holds, limited", 26,
         with(ones, {{"filt", 1}, {"isp", 1}, {"Out_CLOCKA_1", 6}}), "Out 4.0000000000"},
        {"26: filt 1 on phase", 26,
         with(ones, {{"filt", 1}, {"isp", 1}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}}), "Out -0.5000000000"},
        {"26: filt 3, present input", 26, with(ones, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}}),
         "Out 0.0000000000"},
        {"37: filt 3, present input", 37, with(ones, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}}),
         "Out -0.5000000000"},
        {"26: filt 3, held input", 26, with(ones, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_1", 1}}),
         "Out 0.5000000000"},
        {"37: filt 3, held input", 37, with(ones, {{"filt", 3}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_1", 1}}),
         "Out 1.0000000000"},
        {"26: filt 2", 26,
         with(ones, {{"filt", 2}, {"CLOCKAPHASE1", 1}, {"In_CLOCKA_0", 1}, {"In_CLOCKA_1", 0.5}}),
         "Out -0.2500000000"},
        {"27: hold phase limited", 27, {{"isp", 1}, {"Out_CLOCKA_1", 5}}, "Out 4.0000000000"},
        {"27: gain", 27, {{"isp", 2}, {"In_CLOCKA_0", 1}, {"Cin", 1}, {"Cout", 2}}, "Out -0.5000000000"},
        {"35: hold phase unlimited", 35, {{"hold", 1}, {"isp", 1}, {"Out_CLOCKA_1", 5}}, "Out 5.0000000000"},
        {"35: difference",
         35,
         {{"hold", 1}, {"isp", 2}, {"In_CLOCKA_1", 1}, {"In_CLOCKA_0", 0.5}, {"Cout1", 1}, {"Cin", 2}},
         "Out 1.0000000000"},
        {"32: zero phase holds unlimited", 32, {{"hold", 2}, {"Out_CLOCKA_1", 6}}, "Out 6.0000000000", table},
        {"32: zero phase zeroes", 32, {{"hold", 1}, {"Out_CLOCKA_1", 6}}, "Out 0.0000000000", table},
        index(0.0, "Out 0.1270000000"),
        index(-0.01, "Out 0.1270000000"),
        index(0.01, "Out 0.1280000000"),
        index(1.5, "Out 0.1920000000"),
        index(-1.5, "Out 0.0630000000"),
        index(3.0, "Out 0.2550000000"),
        index(7.0, "Out 0.2550000000"),
        index(-3.0, "Out 0.0000000000"),
        index(-7.0, "Out 0.0000000000"),
        {"28: zero phase",
         28,
         {{"hold", 1}, {"Y_CLOCKA_2", 1.5}, {"X_CLOCKA_1", 1}, {"Cout", 1}},
         "Out 0.0000000000"},
        {"28: code 64",
         28,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 1.5}, {"X_CLOCKA_1", 0.01}, {"Cout", 1}},
         "Out 1.2800000000"},
        {"28: code 128 limited to 127",
         28,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 3.0}, {"X_CLOCKA_1", 0.01}, {"Cout", 1}},
         "Out 2.5400000000"},
        {"28: held sample",
         28,
         {{"CLOCKAPHASE1", 1},
          {"hold", 2},
          {"Y_CLOCKA_2", -1.5},
          {"X_CLOCKA_2", 0.01},
          {"X_CLOCKA_0", 9},
          {"Cout", 1}},
         "Out -1.2800000000"},
        {"28: NaN code",
         28,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", std::nan("")}, {"X_CLOCKA_0", 0.01}, {"Cout", 1}},
         "Out 0.0000000000"},
        {"28: infinite code",
         28,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", inf}, {"X_CLOCKA_1", 0.01}, {"Cout", 1}},
         "Out 2.5400000000"},
        {"28: minus infinite code",
         28,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", -inf}, {"X_CLOCKA_0", 0.01}, {"Cout", 1}},
         "Out -2.5400000000"},
        {"36: quotient",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 1.5}, {"X_CLOCKA_1", 1.28}, {"Cin", 1}},
         "Out 0.0100000000"},
        {"36: zero divisor, positive",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 0.01}, {"X_CLOCKA_1", 0.5}, {"Cin", 1}},
         "Out 4.0000000000"},
        {"36: zero divisor, negative",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 0.01}, {"X_CLOCKA_1", -0.5}, {"Cin", 1}},
         "Out -4.0000000000"},
        {"36: zero divisor, Cin 0",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", 0.01}, {"X_CLOCKA_1", 0.5}},
         "Out 4.0000000000"},
        {"36: zero divisor, x 0",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", -0.01}, {"Cin", 1}},
         "Out 0.0000000000"},
        {"36: NaN code",
         36,
         {{"CLOCKAPHASE1", 1}, {"hold", 1}, {"Y_CLOCKA_2", std::nan("")}, {"X_CLOCKA_0", 0.5}, {"Cin", 1}},
         "Out 4.0000000000"},
        {"33: middle value limited",
         33,
         {{"In_CLOCKA_0", -10}, {"Cin", 1}, {"C2", 1}, {"C3", 1}, {"Cout", 1}},
         "Out -3.8500000000"},
        {"33: gain",
         33,
         {{"In_CLOCKA_0", 0.5}, {"Cin", 2}, {"C2", 1}, {"C3", 3}, {"Cout", 2}},
         "Out 1.5000000000"},
        {"34: phase 0, outp 1", 34, {{"outp", 1}, {"In_CLOCKA_0", 5}, {"Cout1", 1}}, "Out 4.0000000000"},
        {"34: phase 0, outp 2", 34, {{"outp", 2}, {"In_CLOCKA_0", -0.5}, {"Cout1", 1}}, "Out -0.5000000000"},
        {"34: phase 1",
         34,
         {{"CLOCKAPHASE1", 1}, {"outp", 2}, {"In_CLOCKA_0", 1}, {"Cout1", 1}, {"Cout1a", 1}, {"Cout1b", 1}},
         "Out 3.0000000000"},
        {"29: rect 1, passed", 29,
         with(ones, {{"CLOCKAPHASE1", 1},
                     {"rect", 1},
                     {"pol", 1},
                     {"isp", 1},
                     {"In_CLOCKA_2", 0.5},
                     {"In_CLOCKA_1", 1}}),
         "Out 0.5000000000"},
        {"29: rect 2 holds on its phase", 29,
         with(ones, {{"CLOCKAPHASE1", 1}, {"rect", 2}, {"pol", 1}, {"isp", 1}, {"Out_CLOCKA_1", 5}}),
         "Out 4.0000000000"},
        {"29: rect 3, blocked", 29,
         with(ones, {{"CLOCKAPHASE1", 1},
                     {"rect", 3},
                     {"pol", 1},
                     {"isp", 2},
                     {"In_CLOCKA_2", 0.5},
                     {"In_CLOCKA_1", 1},
                     {"Out_CLOCKA_1", 1}}),
         "Out 0.5000000000"},
        {"30: rect 1 blocks a negative input",
         30,
         {{"CLOCKAPHASE1", 1},
          {"isp", 1},
          {"rect", 1},
          {"In_CLOCKA_2", -1},
          {"In_CLOCKA_0", 1},
          {"Cin", 1},
          {"Cout", 1}},
         "Out 0.0000000000"},
        {"30: rect 2 passes a negative input",
         30,
         {{"CLOCKAPHASE1", 1},
          {"isp", 1},
          {"rect", 2},
          {"In_CLOCKA_2", -1},
          {"In_CLOCKA_0", 1},
          {"Cin", 1},
          {"Cout", 1}},
         "Out -1.0000000000"},
        {"30: hold phase limited", 30, {{"isp", 1}, {"Out_CLOCKA_1", -7}}, "Out -4.0000000000"},
        {"31: active step",
         31,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"in1", 1},
          {"in2", 2},
          {"in3", 2},
          {"CinA", 1},
          {"CinB", 1},
          {"CinC", 1},
          {"Input1_CLOCKA_1", 1},
          {"Input2_CLOCKA_0", 0.5},
          {"Input3_CLOCKA_1", 0.5},
          {"Cint", 1},
          {"Cout", 1}},
         "Out 0.5000000000"},
        {"31: inactive step", 31, {{"outp", 1}, {"Out_CLOCKA_1", 0.75}, {"Cint", 1}}, "Out 0.7500000000"},
        {"45: zero phase, outp 2",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 2},
          {"rect", 1},
          {"pol", 1},
          {"In_CLOCKA_1", 1},
          {"In_CLOCKA_2", 1},
          {"Cin", 1},
          {"Cout", 1}},
         "Out 0.0000000000"},
        {"45: zero phase, outp 1",
         45,
         {{"outp", 1},
          {"rect", 1},
          {"pol", 1},
          {"In_CLOCKA_1", 1},
          {"In_CLOCKA_2", 1},
          {"Cin", 1},
          {"Cout", 1}},
         "Out 0.0000000000"},
        {"45: rect 1, pol 3 inverts",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"rect", 1},
          {"pol", 3},
          {"In_CLOCKA_0", 1},
          {"In_CLOCKA_2", 1},
          {"Cin", 1},
          {"Cout", 1}},
         "Out -1.0000000000"},
        {"45: rect 2 at 0.0 passes",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"rect", 2},
          {"pol", 1},
          {"In_CLOCKA_1", 0.5},
          {"Cin", 1},
          {"Cout", 1}},
         "Out 0.5000000000"},
        {"45: rect 3 at 0.0 inverts",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"rect", 3},
          {"pol", 2},
          {"In_CLOCKA_0", 0.5},
          {"Cin", 1},
          {"Cout", 1}},
         "Out -0.5000000000"},
        {"45: 6.0 clamped",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"rect", 2},
          {"pol", 1},
          {"In_CLOCKA_2", 0.5},
          {"In_CLOCKA_1", 3},
          {"Cin", 1},
          {"Cout", 0.5}},
         "Out 4.0000000000"},
        {"45: -6.0 clamped",
         45,
         {{"CLOCKAPHASE1", 1},
          {"outp", 1},
          {"rect", 2},
          {"pol", 2},
          {"In_CLOCKA_2", 0.5},
          {"In_CLOCKA_0", 3},
          {"Cin", 1},
          {"Cout", 0.5}},
         "Out -4.0000000000"},
    };
    // The third input takes part only when in3 is 2: then three inputs of 1 over a Cout of 4 give
    // -0.75, and for 1 and 3 only two count and give -0.5. The outputs are negative because the
    // summer inverts.
    for (int in3 : {1, 2, 3})
        cases.push_back({"46: in3 " + std::to_string(in3),
                         46,
                         {{"in3", in3},
                          {"Input1_CLOCKA_0", 1},
                          {"C1", 1},
                          {"Input2_CLOCKA_0", 1},
                          {"C2", 1},
                          {"Input3_CLOCKA_0", 1},
                          {"C3", 1},
                          {"Cout", 4}},
                         in3 == 2 ? "Out -0.7500000000" : "Out -0.5000000000"});
    // A zero Cout divides the sum by zero, and the resulting minus infinity is limited to -4.
    cases.push_back({"46: Cout 0", 46, {{"in3", 1}, {"Input1_CLOCKA_0", 1}, {"C1", 1}}, "Out -4.0000000000"});
    checkSteps(cases);
}

// Each repeat is chosen at its one length and answers as the set whose script it repeats.
TEST(EqnpackChooser, RepeatsAreChosenAtTheirOneLengthAndAnswerAsTheirPrimaries)
{
    const struct
    {
        // A repeat has the same script as its primary but a number and a length of its own; the
        // primary has the lower number in every pair here, so it is the one the second pass would
        // find.
        int repeat, primary;
        size_t length;
    } cases[] = {{24, 22, 3390}, {41, 19, 4052}, {42, 23, 4649}, {38, 4, 155},  {39, 28, 729},
                 {40, 32, 1626}, {43, 35, 351},  {44, 36, 759},  {47, 5, 1154}, {48, 29, 761},
                 {49, 30, 444},  {50, 46, 230},  {51, 45, 701},  {52, 31, 589}, {53, 25, 2123}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeat);
        // The primary's declarations serve both sets, since their scripts are the same. The
        // collection is filled once and used for choosing as well as for both answers.
        GenericVariableCollection vars = collectionFor(c.primary);
        // Values of their own, so that the steps compute something.
        for (int i = 1; i <= vars.GetCount(); ++i) {
            // The new value goes in under the type the variable already has, so the layout the
            // matcher wants stays intact. Integers alternate between 1 and 2, which many options
            // take as valid choices, and doubles run from 0.1 to 2.32 so that no capacitor is
            // zero.
            GenericVariable* v = vars.GetAt(i);
            if (v->myType == kGvInt)
                vars.SetInt(v->myName, 1 + i % 2);
            else if (v->myType == kGvDouble)
                vars.SetDouble(v->myName, 0.1 + 0.37 * (i % 7));
        }
        // Set 32 and its repeat 40 read a table and need a well-formed one. For the other sets
        // this is an extra variable or an unused text, and neither affects the match.
        vars.SetString("vtable_load", indexTable());
        const std::string text = storedText(c.primary);
        // This is the premise of the test: with equal texts and equal variables only the length
        // can decide between the two sets.
        EXPECT_EQ(storedText(c.repeat), text);
        EXPECT_EQ(chooseEquations(vars, padded(text, c.length)), c.repeat);
        // One character more or less, toward the primary's reference length, leaves the repeat's
        // single length behind. If the repeat's reference length is the smaller one, the text gets
        // one longer, otherwise one shorter, and the primary must be chosen again.
        const int toward =
            eqnpack::kReferenceLengths[c.repeat - 1] < eqnpack::kReferenceLengths[c.primary - 1] ? 1 : -1;
        EXPECT_EQ(chooseEquations(vars, padded(text, c.length + toward)), c.primary);
        EXPECT_EQ(answerOf(vars, c.repeat), answerOf(vars, c.primary));
        // Two refusals would compare equal in the check above, so this one makes sure that an
        // answer was really given.
        EXPECT_NE(answerOf(vars, c.repeat), "<no answer>");
    }
}
