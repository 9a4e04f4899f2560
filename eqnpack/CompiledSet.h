#pragma once
// One compiled equation set: the stored normalised script, the variables it declares, the length of
// the script it was made from, and the step that computes one simulation step of its CAM.
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

namespace eqnpack {

struct Declaration
{
    std::string name;
    int32_t type; // kGvInt, kGvDouble or kGvString
};

// Answer pieces: doubles as "%2.10f", integers as "%d".
void appendDouble(std::string& answer, const char* literal, double value);
void appendInt(std::string& answer, const char* literal, int value);

// Reads of one step: a variable that is absent keeps the start value. Each read keeps the position
// where it last found its name and looks there first.
using ReadHint = std::atomic<int>;
inline const GenericVariable* findHinted(const GenericVariableCollection& v, const std::string& name,
                                         ReadHint& hint)
{
    int at = hint.load(std::memory_order_relaxed);
    const GenericVariable* g = v.Find(name, at);
    hint.store(at, std::memory_order_relaxed);
    return g;
}

// A step's answer: its text (doubles as "%2.10f", integers as "%d", each after its literal), for
// ExecuteEquationValues its numbers with their literals, or for a bound step (EquationBoundStep) its
// numbers after the literals given, its reads through the bound slots of their places (its doubles as
// the set computed them: ExecuteEquationsBound reads them back).
class Answer
{
public:
    explicit Answer(std::string& text) : myText(&text) {}
    Answer(EquationAnswerValue* values, int capacity) : myValues(values), myCapacity(capacity) {}
    // The bound form; places are bound when step has a slot for each.
    explicit Answer(EquationBoundStep& step)
        : myStep(&step), myLiteral(step.literals), myLiteralEnd(step.literals + step.answerCount),
          myOut(step.values)
    {
        step.integers = 0;
        step.readsByName = 0;
        if (step.places && step.placeCount >= kEquationReadPlaces)
            mySlots = step.places;
    }
    [[gnu::always_inline]] void AddDouble(const char* literal, double value)
    {
        if (myStep) {
            // The value as it is; read back with the others once the step has given them all.
            if (myLiteral != myLiteralEnd && *myLiteral == literal) {
                *myOut++ = value;
                ++myLiteral;
                return;
            }
            endBound();
        } else {
            addOther(literal, value);
        }
    }
    [[gnu::always_inline]] void AddInt(const char* literal, int value)
    {
        if (myStep) {
            if (myLiteral != myLiteralEnd && *myLiteral == literal) {
                myStep->integers |= 1u << (myLiteral - myStep->literals);
                *myOut++ = value;
                ++myLiteral;
                return;
            }
            endBound();
        } else {
            addOther(literal, value);
        }
    }
    // The numbers given; -1 when one did not fit or has no exact value without its text; bound, 0 when
    // they were not the numbers bound (whether each has an exact value is not yet known).
    int Count() const
    {
        if (myStep)
            return myLiteral == myLiteralEnd && myLiteralEnd == myStep->literals + myStep->answerCount
                       ? myStep->answerCount
                       : 0;
        return myFailed ? -1 : myCount;
    }

    // A read of an int or a double at place Place: through its bound slot, else by name (name gives
    // the name).
    template <int Place, class T, class Name>
    [[gnu::always_inline]] T Read(const GenericVariableCollection& v, ReadHint& hint, Name name)
    {
        static_assert(Place < kEquationReadPlaces);
        constexpr bool isInt = std::is_same_v<T, int>;
        using Stored = std::conditional_t<isInt, int32_t, double>;
        if (const void* p = mySlots[Place])
            return *static_cast<const Stored*>(p);
        const GenericVariable* g = byName(v, hint, name(), Place, isInt ? kEquationReadInt : kEquationReadDouble);
        if (!g)
            return T(0);
        if constexpr (isInt)
            return g->myInt;
        else
            return g->myDouble;
    }
    // The text stays the collection's own for the step.
    template <int Place, class Name>
    const std::string& ReadText(const GenericVariableCollection& v, ReadHint& hint, Name name)
    {
        static_assert(Place < kEquationReadPlaces);
        static const std::string none;
        const void* p = mySlots[Place];
        const GenericVariable* g =
            p ? static_cast<const GenericVariable*>(p) : byName(v, hint, name(), Place, kEquationReadText);
        if (!g || g->myString == kGvEmptyString)
            return none;
        return g->myString;
    }

private:
    // A read by name, its place bound when the step has room for it.
    [[gnu::noinline]] const GenericVariable* byName(const GenericVariableCollection& v, ReadHint& hint,
                                                     const std::string& name, int place, EquationReadKind kind)
    {
        const GenericVariable* g = findHinted(v, name, hint);
        EquationBoundStep* s = myStep;
        if (!s)
            return g;
        ++s->readsByName;
        if (mySlots == s->places && s->readCount < s->readCapacity) {
            static const double kNoDouble = 0.0;
            static const int32_t kNoInt = 0;
            static const GenericVariable kNoText = [] {
                GenericVariable none;
                none.myString = kGvEmptyString;
                return none;
            }();
            const void* at = kind == kEquationReadDouble ? static_cast<const void*>(g ? &g->myDouble : &kNoDouble)
                             : kind == kEquationReadInt  ? static_cast<const void*>(g ? &g->myInt : &kNoInt)
                                                         : static_cast<const void*>(g ? g : &kNoText);
            s->places[place] = at;
            s->reads[s->readCount++] = {place, kind, g};
        }
        return g;
    }
    // A bound step's numbers that are not the ones bound, or one without an exact value: none are
    // taken after it, and Count answers 0.
    [[gnu::noinline]] void endBound()
    {
        myLiteral = myLiteralEnd = nullptr;
    }
    // A number of the text or of the numbers' form.
    [[gnu::noinline]] void addOther(const char* literal, double value)
    {
        if (myText)
            appendDouble(*myText, literal, value);
        else
            addValue(literal, value);
    }
    [[gnu::noinline]] void addOther(const char* literal, int value)
    {
        if (myText)
            appendInt(*myText, literal, value);
        else
            addValue(literal, value);
    }
    EquationAnswerValue* next()
    {
        if (myCount >= myCapacity) {
            myFailed = true;
            return nullptr;
        }
        return &myValues[myCount++];
    }
    // A double as its "%2.10f" reads back, where that is sure without the text.
    void addValue(const char* literal, double value)
    {
        if (EquationAnswerValue* v = next()) {
            v->literal = literal;
            v->isInteger = false;
            if (!vemo::fixedReadBack(value, 10, v->value))
                myFailed = true;
        }
    }
    void addValue(const char* literal, int value)
    {
        if (EquationAnswerValue* v = next()) {
            v->literal = literal;
            v->isInteger = true;
            v->integer = value;
        }
    }
    // No place bound: every read by name.
    static inline const void* const kNoSlots[kEquationReadPlaces] = {};

    std::string* myText = nullptr;
    EquationBoundStep* myStep = nullptr;
    const void* const* mySlots = kNoSlots;
    const char* const* myLiteral = nullptr;
    const char* const* myLiteralEnd = nullptr;
    double* myOut = nullptr;
    EquationAnswerValue* myValues = nullptr;
    int myCapacity = 0;
    int myCount = 0;
    bool myFailed = false;
};

using Executor = void (*)(const GenericVariableCollection& myVar, Answer& answer);

struct CompiledSet
{
    int number = 0;
    int referenceLength = 0;
    const char* storedText = nullptr;
    // The text that the earlier file of the same script held, for the same step; null when none.
    const char* earlierText = nullptr;
    // "int a b; double c; CString d": the set's own declarations after the five every set has.
    const char* declarations = "";
    Executor execute = nullptr;
};

// Set number's stored text, its own declarations and its step, as the set tables are filled.
inline void put(std::vector<CompiledSet>& sets, int number, const char* text, const char* declarations,
                Executor step)
{
    CompiledSet& s = sets[static_cast<size_t>(number - 1)];
    s.storedText = text;
    s.declarations = declarations;
    s.execute = step;
}

// The declarations in order, the five common ones first.
std::vector<Declaration> ParseDeclarations(const char* text);

// True when the normalised script equals the stored text and every declared variable is in the
// collection with its type. normalised is formDiaglogEqCompareString(script, true).
bool MatchesNormalised(const CompiledSet& set, const std::vector<Declaration>& declarations,
                       const GenericVariableCollection& myVar, const std::string& normalised);

// The sets of the catalogue, 1 to 53, and after them those of scripts that only earlier library files
// hold (kEarlierSets), in order; a number without a set yet has a null execute.
constexpr int kCatalogueSets = 53;
constexpr int kEarlierSets = 2;
constexpr int kSetCount = kCatalogueSets + kEarlierSets;
const std::vector<CompiledSet>& CompiledSets();
// The reference lengths of sets 1 to kSetCount.
extern const int kReferenceLengths[kSetCount];
// The text the earlier file of the stored script id held, before its answers took ten decimals; null
// for a script without one.
const char* EarlierText(const std::string& id);

// A limit to +-bound; a NaN keeps its value.
inline double limitTo(double x, double bound)
{
    if (x > bound)
        return bound;
    if (x < -bound)
        return -bound;
    return x;
}

[[gnu::always_inline]] inline void appendDouble(Answer& answer, const char* literal, double value)
{
    answer.AddDouble(literal, value);
}
[[gnu::always_inline]] inline void appendInt(Answer& answer, const char* literal, int value)
{
    answer.AddInt(literal, value);
}

// The scripts' own reader of a lookup table's text: the value at index.
double tableValue(int index, const std::string& s);

// The sets of each range register their steps here.
void AddSets1To18(std::vector<CompiledSet>& sets);
void AddSets19To25(std::vector<CompiledSet>& sets);
void AddSets26To53(std::vector<CompiledSet>& sets);

// The corner frequency (kHz) the input/output cells realise for the parameter Faa.
double CornerFrequency(double faa);

} // namespace eqnpack

// The name of a variable as a text made once, for the reads by name.
#define EQN_NAME(n)                                                                                          \
    []() -> const std::string& {                                                                             \
        static const std::string s(#n);                                                                      \
        return s;                                                                                            \
    }
// Each read is a place of its own, numbered within its file from 0 (see kEquationReadPlaces), also
// when files are compiled together: a file of reads defines EQN_FIRST_PLACE as a constant of its own,
// __COUNTER__ + 1 before its first read.
#define READ_INT(n)                                                                                          \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const int n = answer.Read<__COUNTER__ - EQN_FIRST_PLACE, int>(myVar, n##_hint, EQN_NAME(n))
#define READ_DOUBLE(n)                                                                                       \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const double n = answer.Read<__COUNTER__ - EQN_FIRST_PLACE, double>(myVar, n##_hint, EQN_NAME(n))
#define READ_TEXT(n)                                                                                         \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const std::string& n = answer.ReadText<__COUNTER__ - EQN_FIRST_PLACE>(myVar, n##_hint, EQN_NAME(n))

// The declarations of a variable's clock phases: clock A 0 to 2, clock B 0 to 2, clock A 1 and 2.
#define IN3(n) n "_CLOCKA_0 " n "_CLOCKA_1 " n "_CLOCKA_2 "
#define INB3(n) n "_CLOCKB_0 " n "_CLOCKB_1 " n "_CLOCKB_2 "
#define OUT2(n) n "_CLOCKA_1 " n "_CLOCKA_2 "
