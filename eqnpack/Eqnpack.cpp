// The library's exports: the chooser over the compiled sets, the dispatcher of their steps and the
// version.
#include "eqnpack/Eqnpack.h"

#include "eqnpack/CompiledSet.h"
#include "eqnpack/ReadBack.h"
#include "eqnpack/StoredScripts.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace eqnpack {

const int kReferenceLengths[kSetCount] = {
    1876, 2386, 563,  165,  1164, 243,  746,  820, 1595, 641, 121,  1272, 562, 242,  745, 819, 1594, 120,
    4062, 3961, 5491, 3380, 4639, 3381, 2133, 593, 296,  739, 771,  454,  599, 1636, 263, 389, 341,  749,
    593,  164,  738,  1635, 4061, 4640, 342,  750, 711,  240, 1163, 770,  453, 239,  710, 598, 2132,
    // FILTERBIQUAD 1.1.0 and 1.2.0, held as long as set 2's script.
    2386, 2386};

std::vector<Declaration> ParseDeclarations(const char* text)
{
    std::vector<Declaration> out = {{"TZERO", kGvInt},
                                    {"currentSimulationTime", kGvDouble},
                                    {"netlist", kGvString},
                                    {"who_I_am", kGvString},
                                    {"loafvar0", kGvInt}};
    int32_t type = kGvInt;
    std::string word;
    auto flush = [&]() {
        if (word == "int")
            type = kGvInt;
        else if (word == "double")
            type = kGvDouble;
        else if (word == "CString")
            type = kGvString;
        else if (!word.empty())
            out.push_back({word, type});
        word.clear();
    };
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == ';' || *p == ',' || *p == '\n')
            flush();
        else
            word += *p;
    }
    flush();
    return out;
}

bool MatchesNormalised(const CompiledSet& set, const std::vector<Declaration>& declarations,
                       const GenericVariableCollection& myVar, const std::string& normalised)
{
    if (!set.storedText || (normalised != set.storedText && !(set.earlierText && normalised == set.earlierText)))
        return false;
    GenericVariableCollection mySavedVar;
    for (const Declaration& d : declarations) {
        if (d.type == kGvInt)
            mySavedVar.Add(d.name, 0);
        else if (d.type == kGvDouble)
            mySavedVar.Add(d.name, 0.0);
        else
            mySavedVar.Add(d.name, std::string("hi there"));
    }
    return (mySavedVar == myVar) != 0;
}

void appendDouble(std::string& answer, const char* literal, double value)
{
    // Room for a few numbers at once, so that an answer grows in one step.
    if (answer.capacity() < 128)
        answer.reserve(128);
    answer += literal;
    // The bytes of "%2.10f" in the C locale: every answer is at least 12 characters, wider than 2.
    vemo::appendFixed(answer, value, 10);
}

void appendInt(std::string& answer, const char* literal, int value)
{
    if (answer.capacity() < 128)
        answer.reserve(128);
    answer += literal;
    vemo::appendInt(answer, value);
}

const std::vector<CompiledSet>& CompiledSets()
{
    static const std::vector<CompiledSet> sets = [] {
        std::vector<CompiledSet> s(kSetCount);
        for (int k = 0; k < kSetCount; ++k) {
            s[k].number = k + 1;
            s[k].referenceLength = kReferenceLengths[k];
        }
        AddSets1To18(s);
        AddSets19To25(s);
        AddSets26To53(s);
        for (const StoredScript& script : kStoredScripts)
            for (int set : script.sets)
                if (set > 0)
                    s[static_cast<size_t>(set - 1)].earlierText = EarlierText(script.id);
        return s;
    }();
    return sets;
}

namespace {

const std::vector<Declaration>& declarationsOf(int k)
{
    static const std::vector<std::vector<Declaration>> all = [] {
        std::vector<std::vector<Declaration>> d;
        for (const CompiledSet& s : CompiledSets())
            d.push_back(ParseDeclarations(s.declarations));
        return d;
    }();
    return all[static_cast<size_t>(k)];
}

// The sets, made when the library is loaded.
const CompiledSet* const kSets = CompiledSets().data();

// Set x when it has a step, else null.
const CompiledSet* stepOf(int x)
{
    if (x < 1 || x > kSetCount)
        return nullptr;
    const CompiledSet& set = kSets[x - 1];
    return set.execute ? &set : nullptr;
}

int ProximityCheck(int reference, int length, int width)
{
    return std::abs(reference - length) < width ? 1 : 0;
}

} // namespace

} // namespace eqnpack

using namespace eqnpack;

int chooseEquations(GenericVariableCollection& variables, const std::string& simEquations)
{
    const int length = static_cast<int>(simEquations.size());
    const std::vector<CompiledSet>& sets = CompiledSets();
    // Every matcher compares the same normalised text: it is made once, in buffers kept between calls.
    thread_local std::string normalised, scratch;
    formNormalisedCompareString(simEquations, normalised, scratch);
    for (size_t k = 0; k < sets.size(); ++k)
        if (ProximityCheck(sets[k].referenceLength, length, 10) &&
            MatchesNormalised(sets[k], declarationsOf(static_cast<int>(k)), variables, normalised))
            return sets[k].number;
    for (size_t k = 0; k < sets.size(); ++k)
        if (MatchesNormalised(sets[k], declarationsOf(static_cast<int>(k)), variables, normalised))
            return sets[k].number;
    return 0;
}

// Returns 0, deliberately not 1, when it writes no answer (a number that is no set, a buffer too small
// for the text): the caller can then tell that its buffer holds no answer of this step.
int ExecuteEquations(GenericVariableCollection& variables, int x, char* answer, int size)
{
    const CompiledSet* set = stepOf(x);
    if (!set || !answer || size < 1)
        return 0;
    std::string text;
    Answer step(text);
    set->execute(variables, step);
    if (text.size() + 1 > static_cast<size_t>(size))
        return 0;
    std::memcpy(answer, text.c_str(), text.size() + 1);
    return 1;
}

int ExecuteEquationValues(GenericVariableCollection& variables, int x, EquationAnswerValue* values,
                          int capacity)
{
    const CompiledSet* set = stepOf(x);
    if (!set || !values || capacity < 1)
        return 0;
    Answer step(values, capacity);
    set->execute(variables, step);
    return std::max(step.Count(), 0);
}

int ExecuteEquationsBound(GenericVariableCollection& variables, int x, EquationBoundStep& step)
{
    const CompiledSet* set = stepOf(x);
    if (!set || unsigned(step.answerCount - 1) >= 32u || !step.literals || !step.values)
        return 0;
    const uint64_t layout = variables.GetLayout();
    if (step.set != x || step.layout != layout) [[unlikely]] {
        // Bound anew: no place is.
        if (step.places)
            std::fill(step.places, step.places + step.placeCount, nullptr);
        step.readCount = 0;
        step.set = x;
        step.layout = layout;
    }
    Answer answer(step);
    set->execute(variables, answer);
    const int count = answer.Count();
    return count > 0 && ReadBackAll(step.values, count, step.integers) ? count : 0;
}

int GetversionNumber(int& major, int& minor, int& build, int& revision, char*)
{
    major = 1;
    minor = 0;
    build = 0;
    revision = 0;
    return 1;
}
