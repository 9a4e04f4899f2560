// Typed variables, clock counters and the dialog values of a CAM.
#include "cam/CAMg.h"
#include "cam/CamRunState.h"
#include "cam/Netlist.h"

#include <algorithm>
#include <cctype>

namespace {
// A variable of another type counts as missing. The pointer is set even then, so it may be used
// only after a true result.
bool findTyped(const GenericVariableCollection& c, const std::string& name, int type, GenericVariable*& v)
{
    v = c.Find(name);
    return v && v->myType == type;
}
// Both tables are indexed by clock 0 to 3, in the order of the tokens kw::CLOCKA to kw::CLOCKD.
// The first holds the prefix of the variable names, the second the variables whose mere presence
// gives a clock its counter.
const char* const kClockKeys[4] = {"clocka", "clockb", "clockc", "clockd"};
const char* const kClockSwitches[4] = {"CLOCKA:", "CLOCKB:", "CLOCKC:", "CLOCKD:"};
} // namespace

namespace {
const std::string kCircuitRestore = "circuit_restore";
} // namespace

bool CAMg::SetIntVariable(const std::string& name, int value)
{
    myGenericVariables.SetInt(name, value);
    return true;
}

void CAMg::SetCircuitRestore(bool waiting)
{
    myGenericVariables.SetInt(kCircuitRestore, waiting ? 1 : 0);
}

// A missing variable, or one that is not an integer, counts as not waiting.
bool CAMg::IsCircuitRestore() const
{
    int value = 0;
    return GetIntVariable(kCircuitRestore, value) && value != 0;
}

// On a false result value keeps what the caller put there; MakeClockCounters relies on this for
// its default. The long and double getters behave alike.
bool CAMg::GetIntVariable(const std::string& name, int& value) const
{
    GenericVariable* v;
    if (!findTyped(myGenericVariables, name, kGvInt, v))
        return false;
    value = v->myInt;
    return true;
}

bool CAMg::SetLongVariable(const std::string& name, int32_t value)
{
    myGenericVariables.SetLong(name, value);
    return true;
}

bool CAMg::GetLongVariable(const std::string& name, int32_t& value) const
{
    GenericVariable* v;
    if (!findTyped(myGenericVariables, name, kGvLong, v))
        return false;
    value = v->myLong;
    return true;
}

bool CAMg::SetDoubleVariable(const std::string& name, double value)
{
    myGenericVariables.SetDouble(name, value);
    return true;
}

bool CAMg::GetDoubleVariable(const std::string& name, double& value) const
{
    GenericVariable* v;
    if (!findTyped(myGenericVariables, name, kGvDouble, v))
        return false;
    value = v->myDouble;
    return true;
}

bool CAMg::SetStringVariable(const std::string& name, const std::string& value)
{
    myGenericVariables.SetString(name, value);
    return true;
}

bool CAMg::GetStringVariable(const std::string& name, std::string& value) const
{
    GenericVariable* v;
    if (!findTyped(myGenericVariables, name, kGvString, v))
        return false;
    return myGenericVariables.GetString(name, value) != 0;
}

// ---- clocked variables ----

ClockedVariableSet* CAMg::FindClockedVariableSet(const std::string& name) const
{
    // The sets of the run come first; the contacts' own sets are asked only when none of them has
    // the name.
    for (const auto& set : GetClockedVariableSets())
        if (set->GetName() == name)
            return set.get();
    for (const auto& c : myContacts) {
        // A contact with the right name but without a fitting set does not end the search.
        if (c->GetName() != name)
            continue;
        const int t = c->GetContactType();
        // The type decides which of the contact's sets is meant, the input one or the output one.
        if (((t >= 0 && t <= 3) || t == 17) && c->GetInputVariableSet())
            return c->GetInputVariableSet();
        if (((t >= 8 && t <= 11) || t == 24 || t == 25) && c->GetOutputVariableSet())
            return c->GetOutputVariableSet();
    }
    return nullptr;
}

// An invalid clock token finds the set but changes nothing, and answers false.
bool CAMg::SetClockedVariableValue(const std::string& name, int token, int value)
{
    // An unknown name answers false as well, and no set is created for it.
    ClockedVariableSet* set = FindClockedVariableSet(name);
    return set && set->SetInt(token, value);
}

bool CAMg::SetClockedDoubleVariable(const std::string& name, int token, double value)
{
    ClockedVariableSet* set = FindClockedVariableSet(name);
    return set && set->SetDouble(token, value);
}

// ---- clocks ----

const Netlist* CAMg::GetCurrentNetlist() const
{
    for (const auto& n : myNetlists)
        if (n->GetName() == myCurrentNetlistName)
            return n.get();
    return nullptr;
}

bool CAMg::IsClockUsed(int token) const
{
    // Without a current netlist no clock counts as used.
    const Netlist* n = GetCurrentNetlist();
    if (!n)
        return false;
    const std::vector<int>& t = n->GetClockTokens();
    return std::find(t.begin(), t.end(), token) != t.end();
}

// Builds the counters of the run from the CAM's variables; the CAM itself is not changed. A clock
// can have a counter without being used by the current netlist, in which case its counter is added
// with 0 as the last argument.
void CAMg::MakeClockCounters(vemo::CamRunState& run) const
{
    int divisor[4];
    for (int c = 0; c < 4; ++c) {
        int v = 1; // neither divisor given: every step
        // The system clock divisor wins and the master clock divisor is read only when it is
        // missing. With clocka_masterClock_divisor at 4 and no system divisor, clock 0 gets 4;
        // with both missing, v keeps its 1.
        if (!GetIntVariable(std::string(kClockKeys[c]) + "_systemClock_divisor", v))
            GetIntVariable(std::string(kClockKeys[c]) + "_masterClock_divisor", v);
        divisor[c] = v;
    }
    // The counters of an earlier call must go first, or each call would add another group to them.
    run.ClearClockCounters();
    for (int c = 0; c < 4; ++c) {
        run.UsedClocks()[c] = 0;
        int unused;
        // Only the presence of the switch counts, not its value.
        if (GetIntVariable(kClockSwitches[c], unused)) {
            int token = kw::CLOCKA + c;
            run.AddClockCounter(divisor[c], token, IsClockUsed(token) ? 1 : 0)->ExpireNext();
            // This is the flag that ClockHasCounter answers from; it was set to 0 above for the
            // clocks without a switch.
            run.UsedClocks()[c] = 1;
        }
    }
}

// Takes the letter in either case: "B" is clock 1 and reads clockb_chipClock_assignment. The
// answer is -1 for another letter, for a clock the current netlist does not use and for one
// without an assignment.
int CAMg::GetChipClockAssignment(const std::string& letter) const
{
    std::string l = letter;
    for (char& ch : l)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    int clock = -1;
    if (l == "a")
        clock = 0;
    else if (l == "b")
        clock = 1;
    else if (l == "c")
        clock = 2;
    else if (l == "d")
        clock = 3;
    if (clock < 0 || !IsClockUsed(kw::CLOCKA + clock))
        return -1;
    int v;
    if (!GetIntVariable(std::string(kClockKeys[clock]) + "_chipClock_assignment", v))
        return -1;
    return v;
}

double CAMg::GetClockFrequency(int token) const
{
    if (token < kw::CLOCKA || token > kw::CLOCKD)
        return 100.0;
    int c = token - kw::CLOCKA;
    int assignment;
    double f;
    static const char* const kFreq[4] = {"CAMa_ClockA", "CAMa_ClockB", "CAMa_ClockC", "CAMa_ClockD"};
    // The assignment only has to exist, its number is not used. If it or the frequency variable is
    // missing, the answer is 100.0, the same as for a token that is no clock.
    if (GetIntVariable(std::string(kClockKeys[c]) + "_chipClock_assignment", assignment) &&
        GetDoubleVariable(kFreq[c], f))
        return f;
    return 100.0;
}

// ---- dialog values ----

GenericVariableCollection* CAMg::GetDialogValueVariables() const
{
    // The collection is new at each call and belongs to the caller, who must delete it. It holds
    // the numeric values only; the radio selections are left out.
    auto* c = new GenericVariableCollection();
    for (const auto& v : myCurrentDialogItemList.GetValues())
        c->SetDouble(v->name, v->value);
    return c;
}

void CAMg::ApplyVariablesToDialogItems(DialogItemList& list)
{
    // Index 0 marks the end of the collection, so the loop also does nothing when it is empty.
    for (int i = myGenericVariables.GetFirstIndex(); i != 0; myGenericVariables.GetNextIndex(i)) {
        GenericVariable* v = myGenericVariables.GetAt(i);
        if (!v || !list.HasItem(v->myName))
            continue;
        // Integers set radio selections and doubles set values, the same pairing that
        // GetDialogItemType answers. A variable of another type is passed over even if the list
        // has an item of its name.
        if (v->myType == kGvInt)
            list.SetRadioSelection(v->myName, v->myInt);
        else if (v->myType == kGvDouble)
            list.SetValue(v->myName, v->myDouble);
    }
}

// Looks for the name without regard to case and copies the first match into the CAM's current
// list. The pointer refers to that one member, so the next successful call changes what an earlier
// pointer shows. Without a match the current list stays as it was.
DialogItemList* CAMg::SelectDialogItemList(const std::string& name)
{
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::string wanted = lower(name);
    for (const auto& l : myDialogItemLists)
        if (lower(l->GetName()) == wanted) {
            // The definition's list refers to no CAM; the CAM's copy refers to the CAM.
            myCurrentDialogItemList = *l;
            myCurrentDialogItemList.SetCam(this);
            return &myCurrentDialogItemList;
        }
    return nullptr;
}

// Radios are searched before values, so a name found in both is an integer; a name found in
// neither gives 8.
int CAMg::GetDialogItemType(const std::string& name) const
{
    for (const auto& r : myCurrentDialogItemList.GetRadios())
        if (r->name == name)
            return kGvInt;
    for (const auto& v : myCurrentDialogItemList.GetValues())
        if (v->name == name)
            return kGvDouble;
    return 8;
}
