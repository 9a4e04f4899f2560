#pragma once
// One compiled equation set: the stored normalised script, the variables it declares, the length of
// the script it was made from, and the step that computes one simulation step of its CAM.
#include "foundation/core/EquationAnswer.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"

#include <atomic>
#include <string>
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
// where it last found its name and looks there first; the position's address names the read's place
// in the code.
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
// numbers after the literals bound, its reads through the bound slots.
class Answer
{
public:
    explicit Answer(std::string& text) : myText(&text) {}
    Answer(EquationAnswerValue* values, int capacity) : myValues(values), myCapacity(capacity) {}
    // The bound form: reads bound anew when binding, else through the slots.
    Answer(EquationBoundStep& step, bool binding)
        : myStep(&step), myBinding(binding), myLiteral(step.literals), myLiteralEnd(step.literals + step.answerCount),
          myOut(step.values)
    {
        step.integers = 0;
        if (!binding)
            mySlot = step.entries;
    }
    [[gnu::always_inline]] void AddDouble(const char* literal, double value)
    {
        if (myStep) {
            if (myLiteral != myLiteralEnd && *myLiteral == literal && vemo::fixedReadBack(value, 10, *myOut)) {
                ++myLiteral;
                ++myOut;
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
    // The numbers given; -1 when one did not fit or has no exact value without its text, or (bound)
    // when they were not the numbers bound.
    int Count() const
    {
        if (myStep)
            return myFailed || myLiteral != myStep->literals + myStep->answerCount ? -1 : myStep->answerCount;
        return myFailed ? -1 : myCount;
    }
    // After a binding step: the number of reads bound (-1 when they did not fit).
    void EndBinding()
    {
        if (myStep && myBinding)
            myStep->count = myRead;
    }

    // A read: through its bound slot, else by name (name gives the name).
    template <class Name>
    [[gnu::always_inline]] int ReadInt(const GenericVariableCollection& v, ReadHint& site, Name name)
    {
        if (mySlot->site == &site)
            return *(mySlot++)->integer;
        const GenericVariable* g = byName(v, site, name());
        return g ? g->myInt : 0;
    }
    template <class Name>
    [[gnu::always_inline]] double ReadDouble(const GenericVariableCollection& v, ReadHint& site, Name name)
    {
        if (mySlot->site == &site)
            return *(mySlot++)->number;
        const GenericVariable* g = byName(v, site, name());
        return g ? g->myDouble : 0.0;
    }
    // The text stays the collection's own for the step.
    template <class Name>
    const std::string& ReadText(const GenericVariableCollection& v, ReadHint& site, Name name)
    {
        static const std::string none;
        const GenericVariable* g = mySlot->site == &site ? (mySlot++)->variable : byName(v, site, name());
        if (!g || g->myString == kGvEmptyString)
            return none;
        return g->myString;
    }

private:
    // The entry that ends the bound reads: its site is no read's.
    static constexpr EquationInputSlot kNoSlot{nullptr, nullptr, nullptr, nullptr};

    // A read by name: bound when binding (the entry after the last one bound ends them); a read that
    // is not the one bound ends the binding (this one and the rest by name, the next call binds anew).
    [[gnu::noinline]] const GenericVariable* byName(const GenericVariableCollection& v, ReadHint& site,
                                                     const std::string& name)
    {
        const GenericVariable* g = findHinted(v, name, site);
        if (EquationBoundStep* s = myStep) {
            if (myBinding) {
                if (myRead + 1 < s->capacity) {
                    static const double kNoDouble = 0.0;
                    static const int32_t kNoInt = 0;
                    s->entries[myRead++] = {&site, g, g ? &g->myDouble : &kNoDouble, g ? &g->myInt : &kNoInt};
                    s->entries[myRead] = kNoSlot;
                } else {
                    myRead = -1;
                    myBinding = false;
                }
            } else if (s->count >= 0) {
                s->count = -1;
                mySlot = &kNoSlot;
            }
        }
        return g;
    }
    // A bound step's numbers that are not the ones bound, or one without an exact value.
    [[gnu::noinline]] void endBound()
    {
        myFailed = true;
        myLiteralEnd = myLiteral;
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
    std::string* myText = nullptr;
    EquationBoundStep* myStep = nullptr;
    bool myBinding = false;
    int myRead = 0;
    const EquationInputSlot* mySlot = &kNoSlot;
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
    // "int a b; double c; CString d": the set's own declarations after the five every set has.
    const char* declarations = "";
    Executor execute = nullptr;
};

// The declarations in order, the five common ones first.
std::vector<Declaration> ParseDeclarations(const char* text);

// True when the normalised script equals the stored text and every declared variable is in the
// collection with its type. normalised is formDiaglogEqCompareString(script, true).
bool MatchesNormalised(const CompiledSet& set, const std::vector<Declaration>& declarations,
                       const GenericVariableCollection& myVar, const std::string& normalised);

// Sets 1 to 53 in order; a number without a set yet has a null execute.
const std::vector<CompiledSet>& CompiledSets();
// The reference lengths of sets 1 to 53.
extern const int kReferenceLengths[53];

// A limit to +-bound; a NaN keeps its value.
inline double limitTo(double x, double bound)
{
    if (x > bound)
        return bound;
    if (x < -bound)
        return -bound;
    return x;
}

inline void appendDouble(Answer& answer, const char* literal, double value)
{
    answer.AddDouble(literal, value);
}
inline void appendInt(Answer& answer, const char* literal, int value)
{
    answer.AddInt(literal, value);
}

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
#define READ_INT(n)                                                                                          \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const int n = answer.ReadInt(myVar, n##_hint, EQN_NAME(n))
#define READ_DOUBLE(n)                                                                                       \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const double n = answer.ReadDouble(myVar, n##_hint, EQN_NAME(n))
#define READ_TEXT(n)                                                                                         \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const std::string& n = answer.ReadText(myVar, n##_hint, EQN_NAME(n))
