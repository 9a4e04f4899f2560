/*
 * Keeps a three-sample history of a quantity for each of four clocks and turns it into named
 * equation variables or declaration text. A set reaches its samples through myClocks, which points
 * into the set's own block until PlaceClock moves a clock elsewhere and KeepClock brings it back.
 * Calls by token or by clock name are first reduced to an index 0..3, and -1 ends in a null
 * pointer that the callers test. The names built from the history are cached for one base name at
 * a time and shared by the variable and the declaration output.
 */
#include "cam/ClockedVariables.h"

#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"

#include <new>
#include <type_traits>

namespace {

int nextSetSerial()
{
    // Both constructors of a set draw from this one counter, so the first set made gets 1 and no
    // number returns until the int runs out.
    static int counter = 0;
    return ++counter;
}

// The order must follow the token codes, since both lookups yield an index into the same myClocks.
const char* const kClockNames[4] = {"CLOCKA", "CLOCKB", "CLOCKC", "CLOCKD"};

bool validSample(int index)
{
    return index >= 0 && index < 3;
}

} // namespace

// ---- ClockedVariables ----

ClockedVariables::ClockedVariables(double initial) : myIsDouble(1)
{
    // All three samples start equal, so the older ones read as the initial value until pushes
    // replace them.
    myDoubles[0] = myDoubles[1] = myDoubles[2] = initial;
}

ClockedVariables::ClockedVariables(int initial) : myIsDouble(0)
{
    myInts[0] = myInts[1] = myInts[2] = initial;
}

void ClockedVariables::PushDouble(double v)
{
    if (!myIsDouble)
        return;
    // The oldest sample is overwritten first; the other order would copy the new value through all
    // three. With samples 5, 4, 3 a push of 9 leaves 9, 5, 4.
    myDoubles[2] = myDoubles[1];
    myDoubles[1] = myDoubles[0];
    myDoubles[0] = v;
}

void ClockedVariables::PushInt(int v)
{
    if (myIsDouble)
        return;
    myInts[2] = myInts[1];
    myInts[1] = myInts[0];
    myInts[0] = v;
}

// ---- ClockedVariableSet ----

ClockedVariableSet::ClockedVariableSet(const std::string& name, double initial, std::pmr::memory_resource* memory)
    : mySerial(nextSetSerial()), myName(name), myIsDouble(1)
{
    makeVariables(initial, memory);
}

ClockedVariableSet::ClockedVariableSet(const std::string& name, int initial, std::pmr::memory_resource* memory)
    : mySerial(nextSetSerial()), myName(name), myIsDouble(0)
{
    makeVariables(initial, memory);
}

template <class T>
void ClockedVariableSet::makeVariables(T initial, std::pmr::memory_resource* memory)
{
    // No destructor is run on the samples: the set's own destructor at most frees the raw block,
    // so the type must need none.
    static_assert(std::is_trivially_destructible_v<ClockedVariables>, "a run's memory is never given back");
    constexpr size_t size = 4 * sizeof(ClockedVariables);
    myOwnsVariables = memory == nullptr;
    void* block = memory ? memory->allocate(size, alignof(ClockedVariables)) : ::operator new(size);
    myVariables = static_cast<ClockedVariables*>(block);
    // The block is raw storage until here; each clock's object is built in its slot and myClocks
    // starts out pointing at it.
    for (int k = 0; k < 4; ++k)
        myClocks[k] = new (&myVariables[k]) ClockedVariables(initial);
}

void ClockedVariableSet::PlaceClock(int clockIndex, ClockedVariables* place)
{
    // A clock already at place is left alone, since building the copy there would overwrite its
    // own source.
    if (clockIndex < 0 || clockIndex >= 4 || place == myClocks[clockIndex])
        return;
    // The copy reads through the old pointer before the pointer is replaced. Sample addresses
    // handed out earlier, such as those in a ClockedSampleWrite, still refer to the old place.
    myClocks[clockIndex] = new (place) ClockedVariables(*myClocks[clockIndex]);
}

void ClockedVariableSet::KeepClock(int clockIndex)
{
    if (clockIndex < 0 || clockIndex >= 4 || myClocks[clockIndex] == &myVariables[clockIndex])
        return;
    // Reads the samples from the outside place, so that storage must still be alive when this is
    // called.
    myVariables[clockIndex] = *myClocks[clockIndex];
    myClocks[clockIndex] = &myVariables[clockIndex];
}

ClockedVariableSet::~ClockedVariableSet()
{
    // Frees only the heap block made by makeVariables. Memory given by the caller and places set
    // through PlaceClock belong to others.
    if (myOwnsVariables)
        ::operator delete(myVariables);
}

int ClockedVariableSet::ClockIndexOfName(const std::string& clockName)
{
    for (int k = 0; k < 4; ++k)
        if (clockName == kClockNames[k])
            return k;
    return -1;
}

const char* ClockedVariableSet::ClockName(int index)
{
    return index >= 0 && index < 4 ? kClockNames[index] : "";
}

bool ClockedVariableSet::PushDouble(int token, double v)
{
    // The answer tells only whether the token names a clock: a push of the other kind is still
    // ignored by the samples and answers true.
    ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
    if (!c)
        return false;
    c->PushDouble(v);
    return true;
}

bool ClockedVariableSet::PushInt(int token, int v)
{
    ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
    if (!c)
        return false;
    c->PushInt(v);
    return true;
}

double ClockedVariableSet::GetDouble(int token, int index) const
{
    ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
    return c ? c->GetDoubleAt(index) : 0.0;
}

int ClockedVariableSet::GetInt(int token, int index) const
{
    ClockedVariables* c = GetVariables(ClockIndexOfToken(token));
    return c ? c->GetIntAt(index) : 0;
}

bool ClockedVariableSet::PushDoubleByName(const std::string& clockName, double v)
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    if (!c)
        return false;
    c->PushDouble(v);
    // Only the pushes by name record the last value; pushes by token, direct sets and holds leave
    // it as it was.
    myLastDouble = v;
    return true;
}

bool ClockedVariableSet::PushIntByName(const std::string& clockName, int v)
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    if (!c)
        return false;
    c->PushInt(v);
    myLastInt = v;
    return true;
}

bool ClockedVariableSet::SetDoubleAtByName(const std::string& clockName, double v, int index)
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    if (!c)
        return false;
    c->SetDoubleAt(v, index);
    return true;
}

bool ClockedVariableSet::SetIntAtByName(const std::string& clockName, int v, int index)
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    if (!c)
        return false;
    c->SetIntAt(v, index);
    return true;
}

double ClockedVariableSet::GetDoubleByName(const std::string& clockName, int index) const
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    return c ? c->GetDoubleAt(index) : 0.0;
}

int ClockedVariableSet::GetIntByName(const std::string& clockName, int index) const
{
    ClockedVariables* c = GetVariables(ClockIndexOfName(clockName));
    return c ? c->GetIntAt(index) : 0;
}

bool ClockedVariableSet::HoldByName(const std::string& clockName)
{
    return holdIndex(ClockIndexOfName(clockName));
}

void ClockedVariableSet::makeHistoryNames(const std::string& base) const
{
    // The set's own name is compared by place: it never changes.
    if (myHistoryNamesMade && (&base == &myName ? myHistoryOwnName : base == myHistoryBase))
        return;
    // Noted so that the next call with myName itself can return without comparing text. A
    // different string object is compared by content with myHistoryBase.
    myHistoryOwnName = &base == &myName;
    myHistoryBase = base;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 3; ++j) {
            // Three slots per clock: sample 1 of CLOCKC (k = 2) lies at 2 * 3 + 1 = 7.
            HistoryName& h = myHistoryNames[k * 3 + j];
            h.name = vemo::strFormat("%s_%s_%d", base.c_str(), kClockNames[k], j);
            // The remembered position belonged to the variable of the former name, so it must not
            // survive a change of base.
            h.hint = {};
            h.declaration = "double " + h.name + " = ";
        }
    myHistoryNamesMade = true;
}

int ClockedVariableSet::AppendVariableNames(GenericVariableCollection& collection, const int enabled[4],
                                            int first, int end, const std::string& nameOverride) const
{
    const std::string& base = nameOverride.empty() ? myName : nameOverride;
    makeHistoryNames(base);
    int added = 0;
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k])
            continue;
        for (int j = first; j < end; ++j) {
            // Samples outside 0..2 have no cached slot; their names are made here and they enter
            // the collection as 0, so the count still covers the whole range asked for.
            if (!validSample(j)) {
                const std::string name = vemo::strFormat("%s_%s_%d", base.c_str(), kClockNames[k], j);
                if (myIsDouble)
                    collection.SetDouble(name, 0.0);
                else
                    collection.SetInt(name, 0);
                ++added;
                continue;
            }
            HistoryName& h = myHistoryNames[k * 3 + j];
            if (myIsDouble)
                collection.SetDouble(h.name, myClocks[k]->GetDoubleAt(j), h.hint);
            else
                collection.SetInt(h.name, myClocks[k]->GetIntAt(j), h.hint);
            ++added;
        }
    }
    return added;
}

bool ClockedVariableSet::AppendVariableWrites(const GenericVariableCollection& collection, const int enabled[4],
                                              int first, int end, const std::string& base,
                                              std::vector<ClockedSampleWrite>& out) const
{
    // Remembers the length on entry, so that a failure halfway removes just the writes added by
    // this call and keeps those of earlier calls.
    const size_t start = out.size();
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k])
            continue;
        for (int j = first; j < end; ++j) {
            GenericVariable* v = validSample(j) ? collection.Find(vemo::strFormat("%s_%s_%d", base.c_str(), kClockNames[k], j))
                                                : nullptr;
            if (!v) {
                out.resize(start);
                return false;
            }
            const ClockedVariables& c = *myClocks[k];
            // Exactly one source pointer is set, and Apply takes the kind from that. The addresses
            // are those of the clock's present place, so writes must be collected again after
            // PlaceClock or KeepClock moves it.
            out.push_back({v, myIsDouble ? c.DoubleSample(j) : nullptr, myIsDouble ? nullptr : c.IntSample(j)});
        }
    }
    return true;
}

int ClockedVariableSet::AppendDeclarations(std::string& text, const int enabled[4], int first, int end,
                                           int decimals) const
{
    // Passes myName itself rather than a copy, which lets makeHistoryNames recognise it by
    // address.
    return appendDeclarationLines(text, enabled, first, end, decimals, myName, false);
}

int ClockedVariableSet::AppendDeclarationsAs(std::string& text, const int enabled[4], int first, int end,
                                             const std::string& base, int decimals) const
{
    return appendDeclarationLines(text, enabled, first, end, decimals, base, true);
}

int ClockedVariableSet::appendDeclarationLines(std::string& text, const int enabled[4], int first, int end,
                                               int decimals, const std::string& base, bool intsAsDoubles) const
{
    makeHistoryNames(base);
    int lines = 0;
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k])
            continue;
        for (int j = first; j < end; ++j) {
            // "double %s_%s_%d = %f;\n" (or "%d" for an integer set written as it is), or with the decimals
            // given
            if (validSample(j)) {
                // The cached start already ends in " = ". The other branch spells out the same
                // form for a sample outside 0..2, for example "double V_CLOCKA_3 = " for base V,
                // and the getters below then supply 0.
                text += myHistoryNames[k * 3 + j].declaration;
            } else {
                text += "double ";
                text += base;
                text += '_';
                text += kClockNames[k];
                text += '_';
                vemo::appendInt(text, j);
                text += " = ";
            }
            const ClockedVariables* v = myClocks[k];
            if (myIsDouble)
                vemo::appendEquationDouble(text, v->GetDoubleAt(j), decimals);
            else if (intsAsDoubles)
                vemo::appendEquationDouble(text, v->GetIntAt(j), decimals);
            else
                vemo::appendInt(text, v->GetIntAt(j));
            text += ";\n";
            ++lines;
        }
    }
    return lines;
}
