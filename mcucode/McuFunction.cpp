/*
 * Rewrites the description, prototype and body of one CAM function from marker notation
 * (ApiCall::, InternalCall::, Component::) into the C text that goes out. MarkApiCalls and the two
 * collecting methods only scan the stored body, while BuildOutputText resolves the markers in
 * copies. Calls to other functions are looked up in the bank under this function's CAM key and
 * written with their unique names, so the functions have to be in the bank before dependencies are
 * collected or text is built.
 */
#include "mcucode/McuFunction.h"

#include "foundation/Singleton.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuNameChecker.h"

#include <algorithm>

namespace {

const std::string kApiCall = "ApiCall::";
const std::string kInternalCall = "InternalCall::";
const std::string kComponent = "Component::";

} // namespace

McuFunction::McuFunction(const McuMethod& method, const std::string& description, const std::string& body,
                         const std::string& camKey)
    : myMethod(method), myDescription(description), myBody(body), myCamKey(camKey),
      myUniqueName(method.GetName())
{
}

// The bracket is searched from pos and next is left on it, so the caller's scan goes on behind the
// name. In "InternalCall::Init(3)" pos is 14 and the bracket is at 18, which gives "Init" and next
// = 18.
std::string McuFunction::ReadNameToBracket(const std::string& text, size_t pos, size_t& next)
{
    const size_t bracket = text.find('(', pos);
    if (bracket == std::string::npos) {
        // No bracket ends the name: take what an identifier holds.
        std::string name = McuReadName(text, pos);
        next = pos + name.size();
        return name;
    }
    next = bracket;
    return text.substr(pos, bracket - pos);
}

void McuFunction::MarkApiCalls() const
{
    McuApi& api = *Singleton<McuApi>::Instance();
    size_t p = 0;
    while ((p = myBody.find(kApiCall, p)) != std::string::npos) {
        size_t next = 0;
        api.MarkUsed(ReadNameToBracket(myBody, p + kApiCall.size(), next));
        p = next;
    }
}

// Runs once: the flag is set first and a later call returns at once, so functions added to the
// bank afterwards are not picked up. Only direct calls are listed, in order of first appearance,
// and a name the bank lacks is left out.
void McuFunction::CollectDependencies()
{
    if (myDependenciesCollected)
        return;
    myDependenciesCollected = true;
    const McuFunctionBank& bank = *Singleton<McuFunctionBank>::Instance();
    size_t p = 0;
    while ((p = myBody.find(kInternalCall, p)) != std::string::npos) {
        size_t next = 0;
        const std::string name = ReadNameToBracket(myBody, p + kInternalCall.size(), next);
        p = next;
        McuFunction* f = bank.Lookup(myCamKey, name);
        if (f && std::find(myDependencies.begin(), myDependencies.end(), f) == myDependencies.end())
            myDependencies.push_back(f);
    }
}

void McuFunction::CollectComponents()
{
    if (myComponentsCollected)
        return;
    myComponentsCollected = true;
    size_t p = 0;
    while ((p = myBody.find(kComponent, p)) != std::string::npos) {
        p += kComponent.size();
        myComponents.insert(McuReadName(myBody, p));
    }
}

std::string McuFunction::BuildPrototype() const
{
    // nCAM comes before the method's own parameters, which is why ResolveInternalCalls passes it
    // first: "Set(int v) : void" yields the return type void and the list "(DataType::CAM nCAM,
    // int v)".
    std::string s = GetReturnType() + " " + Singleton<McuNameChecker>::Instance()->GetName(myUniqueName, 0) +
                    "(DataType::CAM nCAM";
    for (int i = 0; i < GetParameterCount(); ++i) {
        std::string type, name;
        GetParameter(i, type, name);
        s += ", " + type + " " + name;
    }
    return s + ")";
}

void McuFunction::BuildOutputText(const McuFileType& type)
{
    myOutputDescription = myDescription;
    ResolveText(myOutputDescription, type);
    myOutputPrototype = BuildPrototype();
    ResolveText(myOutputPrototype, type);
    // Resolving works on a copy because myBody must keep its markers for the scans that read it.
    std::string body = myBody;
    ResolveText(body, type);
    SplitBodyLines(body, myOutputLines);
}

void McuFunction::ResolveText(std::string& text, const McuFileType& type)
{
    ResolveApiCalls(text);
    ResolveInternalCalls(text);
    ResolveComponents(text, type);
    Singleton<McuApiDataTypes>::Instance()->ResolveNames(text);
    Singleton<McuApiEnumerations>::Instance()->ResolveNames(text);
}

void McuFunction::ResolveApiCalls(std::string& text)
{
    const McuApi& api = *Singleton<McuApi>::Instance();
    const McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    size_t p = 0;
    while ((p = text.find(kApiCall, p)) != std::string::npos) {
        const size_t at = p + kApiCall.size();
        const std::string name = McuReadName(text, at);
        const McuApiCall* call = api.FindCall(name);
        if (!call) {
            // An unknown name keeps its marker; stepping past it stops the loop from finding the
            // same one again.
            p = at;
            continue;
        }
        // Positions are counted with the marker still in place, so it is erased last. For
        // "ApiCall::Start(1)" at is 9; if the name stays "Start", "nCAM, " goes in at 15, just
        // behind the bracket, giving "Start(nCAM, 1)".
        const std::string id = names.GetName(name, 1);
        text.replace(at, name.size(), id);
        if (call->GetProperties().IsCAMInstanceFunction())
            text.insert(std::min(at + id.size() + 1, text.size()), "nCAM, ");
        if (call->HasDependency(McuApiDependency::CoreClockAPI))
            myUsesCoreClock = true;
        text.erase(p, kApiCall.size());
    }
}

void McuFunction::ResolveInternalCalls(std::string& text) const
{
    const McuFunctionBank& bank = *Singleton<McuFunctionBank>::Instance();
    const McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    size_t p = 0;
    while ((p = text.find(kInternalCall, p)) != std::string::npos) {
        const size_t at = p + kInternalCall.size();
        const std::string name = McuReadName(text, at);
        const McuFunction* f = bank.Lookup(myCamKey, name);
        if (!f) {
            p = at;
            continue;
        }
        // The callee's name goes through the same GetName call as in BuildPrototype, so call and
        // definition agree. Its prototype has nCAM in any case, and the comma is needed only when
        // own parameters follow.
        const std::string id = names.GetName(f->GetUniqueName(), 0);
        text.replace(at, name.size(), id);
        text.insert(std::min(at + id.size() + 1, text.size()),
                    f->GetParameterCount() > 0 ? "nCAM, " : "nCAM");
        text.erase(p, kInternalCall.size());
    }
}

void McuFunction::ResolveComponents(std::string& text, const McuFileType& type)
{
    size_t p = 0;
    while ((p = text.find(kComponent, p)) != std::string::npos) {
        const size_t at = p + kComponent.size();
        const std::string name = McuReadName(text, at);
        text.replace(at, name.size(), type.GetComponentIdName(name));
        text.erase(p, kComponent.size());
    }
}
