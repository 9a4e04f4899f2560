// Which library functions a generation writes, and their prepared texts.
#include "mcucode/McuApi.h"

#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuNameChecker.h"

bool IsAutoGrowEnabled()
{
    for (const auto& [c, s] : McuCodeOptions().GetReconfigSettingsMap())
        if (s.bDynamicGrow)
            return true;
    return false;
}

// A single entry that is switched on is enough; an empty map gives false.
bool IsPrimaryConfigEnabled()
{
    for (const auto& [c, on] : McuCodeOptions().GetPrimaryConfigMap())
        if (on)
            return true;
    return false;
}

bool IsReconfigEnabled()
{
    for (McuFileChip* c : Singleton<McuFileCode>::Instance()->GetChips())
        if (c->NeedsReconfiguration())
            return true;
    return false;
}

bool IsCrc16Enabled()
{
    return McuCodeOptions().GetCrc16Mode() != 0;
}

// Mode 1 satisfies this test and IsCrc16Enabled alike; other nonzero modes satisfy only
// IsCrc16Enabled.
bool IsFastCrc16Enabled()
{
    return McuCodeOptions().GetCrc16Mode() == 1;
}

bool IsClockFunctionsEnabled()
{
    // The map key is a chip pointer that may be null, so it is tested before IsReconfigurable is
    // called on it.
    for (const auto& [c, on] : McuCodeOptions().GetClocksMap())
        if (on && c && c->IsReconfigurable())
            return true;
    return false;
}

bool McuApiCondition::Evaluate() const
{
    switch (myType) {
    case AutoGrowEnabled:
        return IsAutoGrowEnabled();
    case PrimaryConfigEnabled:
        return IsPrimaryConfigEnabled();
    case ReconfigEnabled:
        return IsReconfigEnabled();
    case CRC16Enabled:
        return IsCrc16Enabled();
    case FastCRC16Enabled:
        return IsFastCrc16Enabled();
    case ClockFunctionsEnabled:
        return IsClockFunctionsEnabled();
    default:
        return false;
    }
}

bool McuApiOutputCondition::IsRequiredByCam() const
{
    return myOwner && Singleton<McuApi>::Instance()->IsUsed(myOwner->GetName());
}

// The negation is applied last, so a kind that is neither RequiredByCAM nor Flag gives false plain
// and true negated. The call to the base Evaluate has to be qualified; unqualified it would call
// this function again.
bool McuApiOutputCondition::Evaluate() const
{
    bool value = false;
    if (myKind == RequiredByCAM)
        value = IsRequiredByCam();
    else if (myKind == Flag)
        value = McuApiCondition::Evaluate();
    return myNegated ? !value : value;
}

// A function without conditions is written. The answer can change while McuApi::PrepareOutput
// runs, as resolving one function marks others as used.
bool McuApiCall::IsOutput() const
{
    bool all = true;
    for (const auto& c : myConditions)
        if (!c->Evaluate())
            all = false;
    return all;
}

void McuApiCall::RegisterDependencies() const
{
    for (const McuApiDependency& d : myDependencies)
        d.Register();
}

void McuApiDependency::Register() const
{
    Singleton<McuApiDependencyManager>::Instance()->Require(myKind);
}

// Each pass settles the first block of the text: when its condition holds, just its two markers
// go, otherwise the whole block with the blocks nested in it. Inner blocks of a kept block are met
// by later passes. Each completed pass removes a begin marker, so the loop ends.
void McuApiCall::FilterConditionBlocks(std::string& text)
{
    static const std::string begin = "//ApiBeginCondition[";
    static const std::string close = "]\n";
    static const std::string end = "//ApiEndCondition\n";
    size_t a;
    while ((a = text.find(begin)) != std::string::npos) {
        const size_t c = text.find(close);
        size_t e = text.find(end);
        // The library is checked when it is read; a text that still lacks a marker keeps what is left.
        if (c == std::string::npos || e == std::string::npos || c < a || e < c)
            return;
        // Looks for the end marker that matches this block. With begin 1, begin 2, end, end, the
        // search starts at the first end; begin 2 lies before it, so the position moves to the
        // second end, and with no further begin the walk stops.
        size_t nb = text.find(begin, c);
        while (nb != std::string::npos && nb < e) {
            const size_t next = text.find(end, e + 1);
            if (next == std::string::npos)
                return;
            e = next;
            nb = text.find(begin, nb + 1);
        }
        McuApiOutputCondition flag(this);
        flag.Parse(text.substr(a + begin.size(), c - a - begin.size()));
        if (flag.Evaluate()) {
            // The later marker goes first; erasing the begin marker first would shift the end
            // position.
            text.erase(e, end.size());
            text.erase(a, c + close.size() - a);
        } else {
            text.erase(a, e + end.size() - a);
        }
    }
}

void McuApiCall::ResolvePrefixed(std::string& text, const std::string& prefix, bool markCalls) const
{
    McuApi& api = *Singleton<McuApi>::Instance();
    const McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    size_t p;
    while ((p = text.find(prefix)) != std::string::npos) {
        const std::string name = McuReadName(text, p + prefix.size());
        // A function that names itself is not marked, so recursion alone does not make it used.
        if (markCalls && name != myName)
            api.MarkUsed(name);
        McuReplaceAll(text, prefix + name, names.GetName(name, 1));
    }
}

std::string McuApiCall::ResolveText(const std::string& text)
{
    std::string s = text;
    // Blocks are dropped before names are resolved, because resolving marks types and functions as
    // used; a name in a dropped block must not bring its type or function into the output.
    FilterConditionBlocks(s);
    Singleton<McuApiDataTypes>::Instance()->ResolveNames(s);
    Singleton<McuApiEnumerations>::Instance()->ResolveNames(s);
    ResolvePrefixed(s, "ApiData::", false);
    ResolvePrefixed(s, "ApiCall::", true);
    return s;
}

void McuApiCall::PrepareOutput()
{
    myResolvedDeclaration = ResolveText(myDeclaration);
    myResolvedDescription = ResolveText(myDescription);
    SplitBodyLines(ResolveText(myBody), myBodyLines);
}

bool McuApiCallGroup::HasOutput() const
{
    for (const auto& c : myCalls)
        if (c->IsOutput())
            return true;
    return false;
}

void McuApiCallGroup::PrepareOutput()
{
    for (const auto& c : myCalls)
        if (c->IsOutput())
            c->PrepareOutput();
}

void McuApiCallGroup::RegisterRequiredDependencies() const
{
    for (const auto& c : myCalls)
        if (c->IsOutput())
            c->RegisterDependencies();
}

void McuApi::PrepareOutput()
{
    std::set<std::string> prepared;
    // Each walk prepares what is written at the moment it is reached; a function first named by one
    // after it is prepared by a further walk.
    while (true) {
        for (const auto& g : myGroups)
            g->PrepareOutput();
        std::set<std::string> written;
        for (const auto& g : myGroups)
            for (const auto& c : g->GetCalls())
                if (c->IsOutput())
                    written.insert(c->GetName());
        // Say an earlier function is written only when used, and a later one calls it. Walk 1
        // prepares the later one and marks the earlier, so two names stand against an empty set;
        // walk 2 prepares both, finds the same two and ends. Dependencies are registered only
        // after that, for the settled set.
        if (written == prepared)
            break;
        prepared = written;
    }
    for (const auto& g : myGroups)
        g->RegisterRequiredDependencies();
}
