#pragma once
// Simulated quantities on the four CAM clocks, each with its last three samples, and the equation
// variables ("<name>_CLOCKx_<sample>") built from them.
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"

#include <array>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

// One quantity on one clock: sample 0 is the current one, 1 the previous, 2 the one before. Its set
// keeps its name; the samples alone are what a step reads and writes of it.
class ClockedVariables
{
public:
    explicit ClockedVariables(double initial);
    explicit ClockedVariables(int initial);

    bool IsDouble() const { return myIsDouble != 0; }
    // A push of the other kind is ignored.
    void PushDouble(double v);
    void PushInt(int v);
    // Index 0..2; others are ignored (set) or read as 0 (get).
    void SetDoubleAt(double v, int index)
    {
        if (index >= 0 && index < 3)
            myDoubles[index] = v;
    }
    void SetIntAt(int v, int index)
    {
        if (index >= 0 && index < 3)
            myInts[index] = v;
    }
    double GetDoubleAt(int index) const { return index >= 0 && index < 3 ? myDoubles[index] : 0.0; }
    int GetIntAt(int index) const { return index >= 0 && index < 3 ? myInts[index] : 0; }
    // The current sample pushed again (PushDouble or PushInt of sample 0, by kind).
    void Hold()
    {
        if (myIsDouble)
            HoldDoubles();
        else
            HoldInts();
    }
    // Hold for a set known to be of doubles (IsDouble) or of ints, without the test.
    void HoldDoubles()
    {
        myDoubles[2] = myDoubles[1];
        myDoubles[1] = myDoubles[0];
    }
    void HoldInts()
    {
        myInts[2] = myInts[1];
        myInts[1] = myInts[0];
    }
    // Where sample index (0..2) is kept, for readers that take it at every step.
    const double* DoubleSample(int index) const { return &myDoubles[index]; }
    const int* IntSample(int index) const { return &myInts[index]; }
    // The same for writers that store sample index at every step.
    double* DoubleSample(int index) { return &myDoubles[index]; }
    int* IntSample(int index) { return &myInts[index]; }

private:
    double myDoubles[3] = {0.0, 0.0, 0.0};
    int myInts[3] = {0, 0, 0};
    int myIsDouble;
};

// A step-collection variable and the sample it is given at every step: the variable becomes a double
// of *fromDouble or, without one, an int of *fromInt.
struct ClockedSampleWrite
{
    GenericVariable* target;
    const double* fromDouble;
    const int* fromInt;
    void Apply() const
    {
        if (fromDouble) {
            target->myType = kGvDouble;
            target->myDouble = *fromDouble;
        } else {
            target->myType = kGvInt;
            target->myInt = *fromInt;
        }
    }
};

// The writes from w up to end; all of double samples (doubles) without the kind test per write.
inline void ApplySampleWrites(const ClockedSampleWrite* w, const ClockedSampleWrite* end, bool doubles)
{
    if (doubles) {
        for (; w != end; ++w) {
            GenericVariable* target = w->target;
            target->myType = kGvDouble;
            target->myDouble = *w->fromDouble;
        }
        return;
    }
    for (; w != end; ++w)
        w->Apply();
}

// One quantity on all four clocks A..D.
class ClockedVariableSet
{
public:
    // The four clocks' samples take one block of memory when it is given (a run's storage, which
    // outlasts the set and is never given back), else of the heap.
    ClockedVariableSet(const std::string& name, double initial, std::pmr::memory_resource* memory = nullptr);
    ClockedVariableSet(const std::string& name, int initial, std::pmr::memory_resource* memory = nullptr);
    virtual ~ClockedVariableSet();
    ClockedVariableSet(const ClockedVariableSet&) = delete;
    ClockedVariableSet& operator=(const ClockedVariableSet&) = delete;

    const std::string& GetName() const { return myName; }
    bool IsDouble() const { return myIsDouble != 0; }
    int GetSerial() const { return mySerial; }
    double GetLastDoubleValue() const { return myLastDouble; }
    int GetLastIntValue() const { return myLastInt; }

    // The clock index of a token code 102..105 or of a name "CLOCKA".."CLOCKD"; -1 for anything else.
    static int ClockIndexOfToken(int token)
    {
        return token >= kw::CLOCKA && token <= kw::CLOCKD ? token - kw::CLOCKA : -1;
    }
    static int ClockIndexOfName(const std::string& clockName);
    static const char* ClockName(int index);

    // By clock token code. An invalid code changes nothing: the setters answer false and the getters 0.
    bool PushDouble(int token, double v);
    bool PushInt(int token, int v);
    bool SetDouble(int token, double v)
    {
        ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
        if (c)
            c->SetDoubleAt(v, 0);
        return c != nullptr;
    }
    bool SetInt(int token, int v)
    {
        ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
        if (c)
            c->SetIntAt(v, 0);
        return c != nullptr;
    }
    double GetDouble(int token, int index) const;
    int GetInt(int token, int index) const;
    // Pushes the clock's current sample again, so that samples 0 and 1 become equal.
    bool Hold(int token) { return holdIndex(ClockIndexOfToken(token)); }

    // By clock name (exact); a name that matches no clock does nothing.
    bool PushDoubleByName(const std::string& clockName, double v);
    bool PushIntByName(const std::string& clockName, int v);
    bool SetDoubleAtByName(const std::string& clockName, double v, int index);
    bool SetIntAtByName(const std::string& clockName, int v, int index);
    double GetDoubleByName(const std::string& clockName, int index) const;
    int GetIntByName(const std::string& clockName, int index) const;
    bool HoldByName(const std::string& clockName);

    // For each enabled clock and each sample first..end-1, adds "<name>_<clock>_<j>" with the sample's
    // value (name override when not empty); answers the number added. The names are made on the first
    // call for a name and kept with each one's position in the collection last written.
    int AppendVariableNames(GenericVariableCollection& collection, const int enabled[4], int first, int end,
                            const std::string& nameOverride = std::string()) const;
    // The writes AppendVariableNames makes with the same arguments, in its order, appended to out as
    // the collection's variables paired with the samples they take; false, out unchanged, when a name
    // is not in the collection or a sample is outside 0..2.
    bool AppendVariableWrites(const GenericVariableCollection& collection, const int enabled[4], int first,
                              int end, const std::string& base, std::vector<ClockedSampleWrite>& out) const;
    // The same walk as declaration lines "double <name>_<clock>_<j> = <value>;\n"; answers the count. A
    // double is written with the decimals given ("%f" by default).
    int AppendDeclarations(std::string& text, const int enabled[4], int first, int end, int decimals = 6) const;
    // The same lines named after base, every value written as a double (NaN and infinities as the
    // divisions that give them).
    int AppendDeclarationsAs(std::string& text, const int enabled[4], int first, int end,
                             const std::string& base, int decimals = 6) const;

    ClockedVariables* GetVariables(int clockIndex) const
    {
        return clockIndex >= 0 && clockIndex < 4 ? myClocks[clockIndex] : nullptr;
    }
    // A clock's samples kept at place from now on (a run's plan lays out what its steps use), taken
    // there as they are; KeepClock takes them back into the set's own block. Nothing for a clock
    // outside 0..3.
    void PlaceClock(int clockIndex, ClockedVariables* place);
    void KeepClock(int clockIndex);

private:
    template <class T>
    void makeVariables(T initial, std::pmr::memory_resource* memory);

    bool holdIndex(int k)
    {
        ClockedVariables* c = GetVariables(k);
        if (!c)
            return false;
        c->Hold();
        return true;
    }

    // "<base>_<clock>_<j>" for clock k and sample j at k * 3 + j, with its collection position and its
    // declaration's start "double <name> = ".
    struct HistoryName
    {
        std::string name;
        GenericVariableCollection::Position hint;
        std::string declaration;
    };
    void makeHistoryNames(const std::string& base) const;
    // The declaration lines of both Append forms, named after base; an integer set's values as doubles
    // or as integers.
    int appendDeclarationLines(std::string& text, const int enabled[4], int first, int end, int decimals,
                               const std::string& base, bool intsAsDoubles) const;
    mutable std::string myHistoryBase;
    mutable bool myHistoryNamesMade = false;
    mutable bool myHistoryOwnName = false;
    mutable std::array<HistoryName, 12> myHistoryNames;

    int mySerial;
    double myLastDouble = 0.0;
    int myLastInt = 0;
    std::string myName;
    // Clocks A..D one after the other in the set's block (its own unless it was given memory), each
    // kept where myClocks points: in the block, or where PlaceClock put it.
    ClockedVariables* myVariables = nullptr;
    ClockedVariables* myClocks[4] = {};
    bool myOwnsVariables = false;
    int myIsDouble;
};
