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
// A step's answer: its text (doubles as "%2.10f", integers as "%d", each after its literal), or, for
// ExecuteEquationValues, its numbers with their literals.
class Answer
{
public:
    explicit Answer(std::string& text) : myText(&text) {}
    Answer(EquationAnswerValue* values, int capacity) : myValues(values), myCapacity(capacity) {}
    void AddDouble(const char* literal, double value)
    {
        if (myText)
            appendDouble(*myText, literal, value);
        else
            addValue(literal, value);
    }
    void AddInt(const char* literal, int value)
    {
        if (myText)
            appendInt(*myText, literal, value);
        else
            addValue(literal, value);
    }
    // The numbers given; -1 when one did not fit or has no exact value without its text.
    int Count() const { return myFailed ? -1 : myCount; }

    // The step's reads through reads: bound by name when binding, else slot by slot (see
    // EquationInputSlots). Without reads every read is by name.
    void BindReads(EquationInputSlots* reads, bool binding)
    {
        myReads = reads;
        myBinding = binding;
        myRead = 0;
    }
    // After a binding step: the number of reads bound (-1 when they did not fit).
    void EndBinding()
    {
        if (myReads && myBinding)
            myReads->count = myRead;
    }
    // The bound entry of this read; null when the read is by name (every read while binding, and from
    // a read that is not the one bound on).
    const EquationInputSlot* Bound(const std::string& name)
    {
        EquationInputSlots* r = myReads;
        if (!r || myBinding)
            return nullptr;
        const int k = myRead++;
        if (k < r->count && r->entries[k].site == &name)
            return &r->entries[k];
        // Not the read bound: this one and the rest by name; the next call binds anew.
        r->count = -1;
        myReads = nullptr;
        return nullptr;
    }
    // A read by name, bound when binding.
    const GenericVariable* ByName(const GenericVariableCollection& v, const std::string& name, ReadHint& hint)
    {
        const GenericVariable* g = findHinted(v, name, hint);
        if (EquationInputSlots* r = myReads; r && myBinding) {
            const int k = myRead++;
            if (k < r->capacity) {
                r->entries[k] = {&name, g, nullptr, nullptr};
            } else {
                r->count = -1;
                myReads = nullptr;
            }
        }
        return g;
    }

private:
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
    EquationInputSlots* myReads = nullptr;
    int myRead = 0;
    bool myBinding = false;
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

inline int readInt(const GenericVariableCollection& v, const std::string& name, ReadHint& hint, Answer& a)
{
    if (const EquationInputSlot* e = a.Bound(name))
        return e->integer ? *e->integer : e->variable ? e->variable->myInt : 0;
    const GenericVariable* g = a.ByName(v, name, hint);
    return g ? g->myInt : 0;
}
inline double readDouble(const GenericVariableCollection& v, const std::string& name, ReadHint& hint,
                         Answer& a)
{
    if (const EquationInputSlot* e = a.Bound(name))
        return e->number ? *e->number : e->variable ? e->variable->myDouble : 0.0;
    const GenericVariable* g = a.ByName(v, name, hint);
    return g ? g->myDouble : 0.0;
}
// The text stays the collection's own for the step.
inline const std::string& readText(const GenericVariableCollection& v, const std::string& name,
                                   ReadHint& hint, Answer& a)
{
    static const std::string none;
    const EquationInputSlot* e = a.Bound(name);
    const GenericVariable* g = e ? e->variable : a.ByName(v, name, hint);
    if (!g || g->myString == kGvEmptyString)
        return none;
    return g->myString;
}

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

// The name of a variable as a text made once.
#define EQN_NAME(n)                                                                                          \
    ([]() -> const std::string& {                                                                            \
        static const std::string s(#n);                                                                      \
        return s;                                                                                            \
    }())
#define READ_INT(n)                                                                                          \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const int n = eqnpack::readInt(myVar, EQN_NAME(n), n##_hint, answer)
#define READ_DOUBLE(n)                                                                                       \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const double n = eqnpack::readDouble(myVar, EQN_NAME(n), n##_hint, answer)
#define READ_TEXT(n)                                                                                         \
    static eqnpack::ReadHint n##_hint{0};                                                                    \
    const std::string& n = eqnpack::readText(myVar, EQN_NAME(n), n##_hint, answer)
