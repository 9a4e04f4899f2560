/*
 * Collects what the generated C code has to contain: the chips, and for each CAM with selected
 * functions on a reconfigurable chip its type, its module, the selected functions and those they
 * depend on. Collect fills these lists, in which entries point to one another while McuFileCode
 * owns them. Component IDs come from McuFileType::RegisterNames, and CollectComponents then places
 * the components and builds their tables, so the names must be registered, the chip routed and its
 * image made before that. Problems are gathered as records instead of stopping the run. Separate
 * helpers estimate how many update bytes a function can produce.
 */
#include "mcucode/McuFileCode.h"

#include "cam/CAMFinder.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/Router.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuComponents.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuFunction.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuNameChecker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace {

chip* chipOf(CAMg& cam)
{
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromCAM(&cam));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Every scope "::" name outside comments and literals, as written, blanks around "::" included.
std::vector<std::string> unresolvedCalls(const std::string& code, const std::string& scope)
{
    std::vector<std::string> calls;
    for (size_t i = 0; i < code.size();) {
        // The skip returns the position it was given when no comment or literal starts there; a
        // different position is the end of one, and scanning goes on from it.
        if (const size_t behind = McuSkipCommentOrLiteral(code, i); behind != i) {
            i = behind;
            continue;
        }
        if (code.compare(i, scope.size(), scope) != 0) {
            ++i;
            continue;
        }
        size_t at = i + scope.size();
        while (at < code.size() && isBlank(code[at]))
            ++at;
        // The scope word without a following "::" is an ordinary word and no call. At the end of
        // the text the comparison sees an empty string and fails too.
        if (code.compare(at, 2, "::") != 0) {
            i += scope.size();
            continue;
        }
        at += 2;
        while (at < code.size() && isBlank(code[at]))
            ++at;
        at += McuReadName(code, at).size();
        std::string call = code.substr(i, at - i);
        // A call may be split over lines; with blanks for line breaks it fits into a one-line
        // message. "ApiCall ::" with "foo" on the next line is reported as "ApiCall :: foo".
        std::replace(call.begin(), call.end(), '\n', ' ');
        calls.push_back(call);
        i = at;
    }
    return calls;
}

} // namespace

// The word goes into struct names, table names and comments of the generated code and also orders
// a module's tables, so changing one changes the output in several places.
const char* McuComponentTypeWord(McuComponentType t)
{
    switch (t) {
    case Capacitor:
        return "Capacitor";
    case Comparator:
        return "Comparator";
    case Switch:
        return "Switch";
    case IOCell:
        return "IOCell";
    }
    return "";
}

// ---- update stream sizes

namespace {

// The opening bracket belongs to the pattern: it rules out longer function names, and the position
// behind the match is where the argument scan must begin.
const std::string kBlockCall = "ApiCall::BuildReconfigDataBlock(";

// The data bytes of a block whose count argument is text: its largest number, the longest block when
// it holds none.
int blockDataBytes(const std::string& count)
{
    int largest = -1;
    for (size_t i = 0; i < count.size();) {
        if (!std::isdigit(static_cast<unsigned char>(count[i]))) {
            ++i;
            continue;
        }
        size_t e = i;
        // Letters behind the digits are taken along, so "16U" is one number; atoi then stops at
        // the suffix and gives 16.
        while (e < count.size() && std::isalnum(static_cast<unsigned char>(count[e])))
            ++e;
        // Digits that follow a letter or underscore belong to a name, such as the 2 in "n2", and
        // are no count.
        const bool identifier =
            i > 0 && (std::isalpha(static_cast<unsigned char>(count[i - 1])) || count[i - 1] == '_');
        if (!identifier)
            largest = std::max(largest, std::atoi(count.substr(i, e - i).c_str()));
        i = e;
    }
    // "on ? 4 : 12" gives 12 and a plain "n" gives 256. Numbers above 256 are cut to 256, the
    // longest block.
    return largest < 0 || largest > 256 ? 256 : largest;
}

// The last argument of the call whose opening bracket ends before at.
std::string lastArgument(const std::string& text, size_t at)
{
    // The substring leaves out the last character before end, which is the closing bracket.
    const CallBrackets call = ScanCallBrackets(text, at);
    return text.substr(call.lastStart, call.end - 1 - call.lastStart);
}

// Adds up the blocks a library function builds, itself and through the library functions it calls.
// A name the library does not know adds 0. open holds the names on the current call path, so a
// recursive call adds 0 instead of looping without end. The count follows the text: both branches
// of a condition are added, and a loop body is added once.
int libraryUpdateBytes(const std::string& name, bool crc, std::set<std::string>& open)
{
    const McuApiCall* call = Singleton<McuApi>::Instance()->FindCall(name);
    if (!call || !open.insert(name).second)
        return 0;
    const std::string& body = call->GetParsedBody();
    int bytes = 0;
    static const std::string apiCall = "ApiCall::";
    for (size_t p = body.find(apiCall); p != std::string::npos; p = body.find(apiCall, p + 1)) {
        // Each block costs 3 bytes, its data and 2 more with crc or 1 without. A count of 4 gives
        // 9 bytes with crc and 8 without.
        if (body.compare(p, kBlockCall.size(), kBlockCall) == 0)
            bytes += 3 + blockDataBytes(lastArgument(body, p + kBlockCall.size())) + (crc ? 2 : 1);
        else
            bytes += libraryUpdateBytes(McuReadName(body, p + apiCall.size()), crc, open);
    }
    // Taken off the path again, so that a second call of the same function elsewhere is counted a
    // second time.
    open.erase(name);
    return bytes;
}

// The same sum for a CAM function: library calls first, then the CAM's own functions, looked up
// under the CAM key of f. An unknown internal name adds nothing, and open breaks recursion as in
// libraryUpdateBytes.
int functionUpdateBytes(const McuFunction& f, bool crc, std::set<const McuFunction*>& open)
{
    if (!open.insert(&f).second)
        return 0;
    const std::string& body = f.GetBody();
    static const std::string apiCall = "ApiCall::", internalCall = "InternalCall::";
    int bytes = 0;
    for (size_t p = body.find(apiCall); p != std::string::npos; p = body.find(apiCall, p + 1)) {
        // A fresh set for each call, because the path guard concerns one library call tree at a
        // time.
        std::set<std::string> libraryOpen;
        bytes += libraryUpdateBytes(McuReadName(body, p + apiCall.size()), crc, libraryOpen);
    }
    const McuFunctionBank& bank = *Singleton<McuFunctionBank>::Instance();
    for (size_t p = body.find(internalCall); p != std::string::npos; p = body.find(internalCall, p + 1))
        if (const McuFunction* g = bank.Lookup(f.GetCamKey(), McuReadName(body, p + internalCall.size())))
            bytes += functionUpdateBytes(*g, crc, open);
    open.erase(&f);
    return bytes;
}

} // namespace

int McuUpdateBytes(const McuFunction& f, bool crc)
{
    std::set<const McuFunction*> open;
    return functionUpdateBytes(f, crc, open);
}

// Takes the byte count that McuUpdateBytes gives: 20 bytes need a buffer of 43, and 0 bytes still
// need 3.
int McuUpdateBufferNeed(int functionBytes)
{
    return 3 + 2 * functionBytes;
}

// Joins the parts that are filled, for example "amp, SetGain: C1 - the name is not known". Each
// separator is added only when something stands before it, so a problem with nothing but what
// prints that text alone.
std::string McuGenerationProblem::Text() const
{
    std::string s;
    if (!camInstance.empty())
        s += camInstance;
    if (!function.empty())
        s += (s.empty() ? "" : ", ") + function;
    if (!name.empty())
        s += (s.empty() ? "" : ": ") + name;
    return s.empty() ? what : s + " - " + what;
}

// ---- chips

McuFileChip::McuFileChip(chip* c) : myChip(c), myName(c->GetChipName()), myConfigData(false)
{
    // The names are registered on construction, so an entry that AddChip later rejects has already
    // used them up.
    myIdentifier = McuNames().RegisterName(myName, 3, true);
    myReconfigInfoName = McuNames().RegisterName(myName + "_ReconfigInfo", 1, true);
    myClocksName = McuNames().RegisterName(myName + "_Clocks", 1, true);
    myPrimaryConfigName = McuNames().RegisterName(myName + "_PrimaryConfigInfo", 1, true);
}

McuFileChip::~McuFileChip() = default;

int McuFileChip::GetDeviceId() const
{
    return myChip->GetId1();
}

// The image is one row of banks of 32 bytes: bank 1, byte 16 is index 48. Byte 32 of a bank is
// therefore byte 0 of the next, which lets callers read a pair with byte + 1. Negative arguments
// and positions behind the image give 0, as does any position while the image is empty.
uint8_t McuFileChip::GetImageByte(int bank, int byte) const
{
    const std::vector<uint8_t>& image = myConfigData.GetImageBytes();
    const long i = long(bank) * 32 + byte;
    if (bank < 0 || byte < 0 || i >= long(image.size()))
        return 0;
    return image[size_t(i)];
}

int McuFileChip::BuildConfiguration()
{
    return myChip->RouteCircuit();
}

// Fills the image that GetImageByte reads. It must run before CollectComponents, since an IO cell
// record copies its bytes when it is made.
void McuFileChip::MakeConfigData()
{
    myConfigData.BuildPrimaryConfiguration(*myChip, false, -1);
}

bool McuFileChip::IsPrimaryConfigOn() const
{
    return McuCodeOptions().IsPrimaryConfigOn(myChip);
}

// A chip that is not reconfigurable never needs the data, even with its clock option on. Otherwise
// the option is enough, or one function using the core clock in a module on the chip; that
// includes functions present only as dependencies.
bool McuFileChip::NeedsClockData() const
{
    if (!myChip->IsReconfigurable())
        return false;
    if (McuCodeOptions().IsClocksOn(myChip))
        return true;
    for (McuFileModule* m : myModules)
        if (m->UsesCoreClock())
            return true;
    return false;
}

namespace {

// Whether f calls target, directly or through the functions it calls.
bool calls(const McuFunction& f, const McuFunction* target, std::set<const McuFunction*>& seen)
{
    // Reads the dependency lists that AddDependencies had collected. The target is compared before
    // seen is consulted, and seen keeps functions that call each other from recursing forever.
    for (int i = 0; i < f.GetDependencyCount(); ++i) {
        const McuFunction* g = f.GetDependency(i);
        if (g == target || (seen.insert(g).second && calls(*g, target, seen)))
            return true;
    }
    return false;
}

} // namespace

// Finds the function with the largest update and names one the user selected where possible. A
// function's size includes what it calls, so if a selected A adds nothing to the 9 bytes of its
// helper B, both have 9 and A is returned. Equal candidates are settled by the order of
// myFunctions. With no update bytes at all the result is null and 0, so callers must test the
// pointer.
std::pair<const McuFunction*, int> McuFileModule::GetLargestUpdate(bool crc) const
{
    std::vector<std::pair<const McuFunction*, int>> sizes;
    int most = 0;
    for (McuFileFunction* entry : myFunctions) {
        sizes.emplace_back(entry->GetFunction(), McuUpdateBytes(*entry->GetFunction(), crc));
        most = std::max(most, sizes.back().second);
    }
    if (most == 0)
        return {nullptr, 0};
    const McuFunction* required = nullptr;
    for (const auto& [f, bytes] : sizes) {
        if (bytes != most)
            continue;
        if (mySelected.count(f))
            return {f, most};
        if (!required)
            required = f;
    }
    // Only a function the selected ones need reaches it: the user knows the one that calls it.
    for (const auto& [f, bytes] : sizes) {
        std::set<const McuFunction*> seen;
        if (mySelected.count(f) && calls(*f, required, seen))
            return {f, most};
    }
    return {required, most};
}

// ---- functions

McuFileFunction::McuFileFunction(McuFunction* f) : myFunction(f)
{
    myIdentifier = McuNames().RegisterName(f->GetUniqueName(), 0, true);
}

const std::string& McuFileFunction::GetName() const
{
    return myFunction->GetUniqueName();
}

// ---- types

McuFileType::~McuFileType()
{
    // The function entries in the two sets belong to McuFileCode, which deletes them before the
    // types; they must not be touched here.
    myVariables.DeleteAll();
}

// With strip, the part behind the last backslash is returned: "Lib\Amp" becomes "Amp". A name
// without a backslash stays whole.
std::string McuFileType::GetName(bool strip) const
{
    if (!strip)
        return myName;
    const size_t slash = myName.rfind('\\');
    return slash == std::string::npos ? myName : myName.substr(slash + 1);
}

// Being in a set outranks being required. The removal here and the test in AddRequiredFunction
// keep a function out of both lists at once, whichever call comes first.
void McuFileType::AddFunctionInSet(McuFileFunction* f, const McuVariable& set)
{
    myRequiredFunctions.Remove(f);
    McuFileVariable* v = myVariables.Find(set.GetName());
    if (!v) {
        v = new McuFileVariable(set.GetName());
        myVariables.Insert(v);
    }
    v->AddFunction(f);
    mySetFunctions.Insert(f);
}

void McuFileType::AddRequiredFunction(McuFileFunction* f)
{
    if (!mySetFunctions.Contains(f))
        myRequiredFunctions.Insert(f);
}

// Gives each component the type's functions name one C identifier. Run it once the functions are
// collected and before IDs are asked for: an ID is the position in the sorted map, so adding "C"
// to "B" and "D" moves "D" from 1 to 2. A repeated run keeps the identifiers already registered.
void McuFileType::RegisterNames()
{
    for (const auto* set : {&mySetFunctions, &myRequiredFunctions})
        for (McuFileFunction* f : *set)
            for (const std::string& c : f->GetFunction()->GetComponents())
                if (!myComponentMap.count(c))
                    myComponentMap[c] = McuNames().RegisterName(myName + "_" + c, 4, true);
}

// Counts the map entries before the name. The result is -1 for a name that RegisterNames has not
// seen.
int McuFileType::GetComponentId(const std::string& name) const
{
    auto it = myComponentMap.find(name);
    return it == myComponentMap.end() ? -1 : int(std::distance(myComponentMap.begin(), it));
}

std::string McuFileType::GetComponentIdName(const std::string& name) const
{
    auto it = myComponentMap.find(name);
    return it == myComponentMap.end() ? McuNotFoundText(name) : it->second;
}

std::string McuFileType::GetComponentIdText() const
{
    if (myComponentMap.empty())
        return "";
    std::string s = "/* Component ID's for " + McuCommentSafe(myName) + " */\n";
    // Numbering in map order gives the same IDs as GetComponentId, so the written defines fit the
    // IDs stored in the component tables.
    int id = 0;
    for (const auto& [name, identifier] : myComponentMap)
        s += vemo::strFormat("%-40s %d          /* %s */\n", ("#define " + identifier).c_str(), id++,
                             name.c_str());
    return s + "\n";
}

// ---- modules

McuFileModule::McuFileModule(CAMg* cam, McuFileChip* chipEntry)
    : myCam(cam), myChip(chipEntry), myInstanceName(cam->GetInstanceName())
{
    myName = chipEntry->GetName() + "_" + myInstanceName;
    myIdentifier = McuNames().RegisterName(myName, 2, true);
    myComponentsName = McuNames().RegisterName(myName + "_Components", 1, true);
    myCamClocksName = McuNames().RegisterName(myName + "_CAMClocks", 1, true);
}

McuFileModule::~McuFileModule()
{
    myComponentSets.DeleteAll();
}

bool McuFileModule::UsesCoreClock() const
{
    for (McuFileFunction* f : myFunctions)
        if (f->GetFunction()->UsesCoreClock())
            return true;
    return false;
}

// Several functions may name the same component; it is handled once, and a problem with it is
// reported under the first function that names it. The type's RegisterNames must have run, or the
// records get ID -1 and displace one another in their table.
void McuFileModule::CollectComponents()
{
    std::set<std::string> seen;
    for (McuFileFunction* f : myFunctions)
        for (const std::string& name : f->GetFunction()->GetComponents())
            if (seen.insert(name).second)
                AddComponent(name, f->GetFunction());
}

// Finds where the component lies, chooses its kind and adds a record to the module's table of that
// kind. A component that cannot be located becomes a problem and gets no record. namedBy may be
// null; the problem then names no function.
void McuFileModule::AddComponent(const std::string& name, const McuFunction* namedBy)
{
    McuFileCode& code = *Singleton<McuFileCode>::Instance();
    const std::string function = namedBy ? namedBy->GetName() : std::string();
    McuComponentType kind = IOCell;
    Router::vComponentLocation where;
    // "IOCell" stands for the cell itself, which is recognised by the CAM's instance name and not
    // looked up in the router.
    if (name != "IOCell") {
        const Router* router = myChip->GetChip()->GetRouter();
        if (router)
            where = router->GetComponentLocation(name, myCam->FindCabOfSubnetNode(name));
        // The router's field index decides the kind: 0 to 7 is a capacitor, 8 to 25 a switch, 26 a
        // comparator. Other values mean there is no placement.
        const int field = where.kindIndex;
        if (field >= 0 && field <= 7)
            kind = Capacitor;
        else if (field >= 8 && field <= 25)
            kind = Switch;
        else if (field == 26)
            kind = Comparator;
        else {
            code.AddProblem({myInstanceName, function, name, "the component is not placed on the chip"});
            return;
        }
    } else if (!McuFileIOCell::IsKnownCell(myInstanceName)) {
        code.AddProblem(
            {myInstanceName, function, name, "only an input or output cell has an IOCell component"});
        return;
    }
    // A table is made with its first component, so a kind the module does not use has no table and
    // registers no name for one.
    McuFileComponentSet* table = myComponentSets.Find(kind);
    if (!table) {
        table = new McuFileComponentSet(
            *this, kind, McuNames().RegisterName(myName + "_" + McuComponentTypeWord(kind), 1, true));
        myComponentSets.Insert(table);
    }
    const std::string idName = myType ? myType->GetComponentIdName(name) : McuNotFoundText(name);
    const int id = myType ? myType->GetComponentId(name) : -1;
    std::unique_ptr<McuFileComponent> record;
    switch (kind) {
    case Capacitor:
        record = std::make_unique<McuFileCapacitor>(name, where.bank, where.firstBit, idName, id);
        break;
    case Comparator:
        record = std::make_unique<McuFileComparator>(*myChip, name, where.bank, where.firstBit, idName, id);
        break;
    case Switch:
        record = std::make_unique<McuFileSwitch>(*myChip, name, where.kindIndex, where.bank, where.firstBit,
                                                 where.switchToken, idName, id);
        break;
    case IOCell:
        record = std::make_unique<McuFileIOCell>(*myChip, myInstanceName, name, idName, id);
        break;
    }
    table->Add(std::move(record));
}

// ---- the collection

McuFileCode::~McuFileCode()
{
    Clear();
}

// Collect skips entries that already exist, so deselected functions disappear only because the
// lists are emptied first.
void McuFileCode::Rebuild()
{
    Clear();
    Collect();
}

// Deletes the entries this object owns. Chips go before the modules that point to them, and
// functions before types, so no destructor may follow such a pointer. Names registered with
// McuNames and the stored struct definitions are not touched.
void McuFileCode::Clear()
{
    myChips.DeleteAll();
    myModules.DeleteAll();
    myFunctions.DeleteAll();
    myTypes.DeleteAll();
    myProblems.clear();
}

// The order matters: a module needs its chip entry and its type, and functions are accepted only
// for a CAM that has a module.
void McuFileCode::Collect()
{
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        AddChip(*it);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg& cam = **it;
        if (HasSelectedFunctions(cam) && IsOnReconfigurableChip(cam)) {
            AddType(cam);
            AddModule(cam);
            AddCamFunctions(cam);
        }
    }
}

// Asks for the state of the current code group only, so functions selected in another group do not
// bring the CAM in.
bool McuFileCode::HasSelectedFunctions(CAMg& cam)
{
    return cam.GetMcuCode().GetMethodState(true).GetCombinedState() > 0;
}

// A CAM for which no chip is found counts as not reconfigurable and is left out.
bool McuFileCode::IsOnReconfigurableChip(CAMg& cam)
{
    chip* c = chipOf(cam);
    return c && c->IsReconfigurable();
}

void McuFileCode::AddChip(chip* c)
{
    if (myChips.Find(c))
        return;
    auto* entry = new McuFileChip(c);
    if (!myChips.Insert(entry)) {
        // Its names stay registered; the design is refused by the problem.
        AddProblem({"", "", entry->GetName(), "two chips have this name"});
        delete entry;
    }
}

// CAM instances of the same library type share one entry; the key must be built exactly as in
// AddType, backslash included.
McuFileType* McuFileCode::typeOf(CAMg& cam) const
{
    return myTypes.Find(cam.GetLibraryQualifiedId('\\'));
}

void McuFileCode::AddType(CAMg& cam)
{
    const std::string name = cam.GetLibraryQualifiedId('\\');
    if (!myTypes.Find(name))
        myTypes.Insert(new McuFileType(name));
}

// Adds the CAM's module under a name made of chip and instance name. If that name is taken, the
// CAM gets a problem instead of a module, and AddCamFunctions then leaves it out.
void McuFileCode::AddModule(CAMg& cam)
{
    if (myModules.Find(&cam))
        return;
    McuFileChip* chipEntry = myChips.Find(chipOf(cam));
    if (!chipEntry)
        return;
    auto* m = new McuFileModule(&cam, chipEntry);
    if (!myModules.Insert(m)) {
        // Chip "a_b" with CAM "c" and chip "a" with CAM "b_c" give the same name.
        std::string first;
        // Looks for the module that already holds the name, so that the message can tell the user
        // both places.
        for (McuFileModule* other : myModules)
            if (other->GetName() == m->GetName())
                first = other->GetChip()->GetName() + "/" + other->GetInstanceName();
        AddProblem({"", "", "",
                    first + " and " + chipEntry->GetName() + "/" + m->GetInstanceName() +
                        " both give the C name " + m->GetName() + ": rename one of them"});
        delete m;
        return;
    }
    m->SetType(typeOf(cam));
    chipEntry->AddModule(m);
}

// The selection is asked for by set and function name together, because a function can stand in
// two sets and be selected in just one of them.
void McuFileCode::AddCamFunctions(CAMg& cam)
{
    if (!myModules.Find(&cam))
        return;
    McuCode& code = cam.GetMcuCode();
    const McuMethodState state = code.GetMethodState(true);
    for (int i = 0; i < code.GetFunctionSetCount(); ++i) {
        McuVariable* set = code.GetFunctionSet(i);
        for (int k = 0; k < set->GetFunctionCount(); ++k) {
            McuFunction* f = set->GetFunction(k);
            if (state.GetState(set->GetName(), f->GetName()) == 1)
                AddFunctionUse(f, cam, set);
        }
    }
}

// Enters a function for a CAM and follows its dependencies. set is null when the function comes in
// as a dependency and not by the user's choice.
void McuFileCode::AddFunctionUse(McuFunction* f, CAMg& cam, const McuVariable* set)
{
    AddFunction(cam, f);
    AddFunctionToType(f, cam, set);
    McuFileFunction* entry = myFunctions.Find(f);
    McuFileModule* module = myModules.Find(&cam);
    if (!entry || !module)
        return;
    // This and the call to AddFunctionToType come before the early return on purpose: a function
    // first met as a dependency may turn out to be selected later, and must then still be marked
    // and moved to its set.
    if (set)
        module->MarkSelected(f);
    if (entry->GetModules().Contains(module))
        return;
    // The link must exist before the dependencies are followed: when two functions call each
    // other, the test above finds it and ends the recursion.
    entry->AddModule(module);
    module->AddFunction(entry);
    AddDependencies(f, cam);
}

void McuFileCode::AddDependencies(McuFunction* f, CAMg& cam)
{
    // Brings the dependency list up to date before it is read; GetLargestUpdate relies on the same
    // list later.
    f->CollectDependencies();
    for (int i = 0; i < f->GetDependencyCount(); ++i)
        AddFunctionUse(f->GetDependency(i), cam, nullptr);
}

// One entry serves all CAMs that use the function, and its type is that of the first CAM it was
// added for.
void McuFileCode::AddFunction(CAMg& cam, McuFunction* f)
{
    if (myFunctions.Find(f))
        return;
    auto* entry = new McuFileFunction(f);
    if (!myFunctions.Insert(entry)) {
        delete entry;
        return;
    }
    entry->SetType(typeOf(cam));
}

void McuFileCode::AddFunctionToType(McuFunction* f, CAMg& cam, const McuVariable* set)
{
    McuFileType* type = typeOf(cam);
    McuFileFunction* entry = myFunctions.Find(f);
    if (!type || !entry)
        return;
    if (set)
        type->AddFunctionInSet(entry, *set);
    else
        type->AddRequiredFunction(entry);
}

// Searches the finished output texts for names that could not be resolved and reports each once
// for every module using the function. It has to run after the output lines have been produced.
void McuFileCode::CheckFunctionTexts()
{
    static const std::string marker = "<Not Found: ";
    for (McuFileFunction* entry : myFunctions) {
        const McuFunction& f = *entry->GetFunction();
        std::string all = f.GetOutputDescription() + "\n" + f.GetOutputPrototype() + "\n";
        for (const std::string& line : f.GetOutputLines())
            all += line + "\n";
        size_t p = 0;
        while ((p = all.find(marker, p)) != std::string::npos) {
            // "<Not Found: C9>" yields "C9". If the closing bracket is missing, the rest of the
            // text is taken as the name.
            const size_t end = all.find('>', p);
            const std::string name = all.substr(
                p + marker.size(), end == std::string::npos ? std::string::npos : end - p - marker.size());
            for (McuFileModule* m : entry->GetModules())
                AddProblem({m->GetInstanceName(), f.GetName(), name, "the name is not known"});
            // Going on just behind the marker finds further ones in the same text.
            p += marker.size();
        }
        // A call the resolution left as written names no library function or none of the CAM's, or
        // has blanks around its "::"; comments and literals are no code.
        std::string code = f.GetOutputPrototype() + "\n";
        for (const std::string& line : f.GetOutputLines())
            code += line + "\n";
        // The description is left out of this search, as prose may mention the scope words without
        // calling anything.
        for (const auto& [scope, what] :
             {std::pair<std::string, const char*>{"ApiCall", "no library function has that name"},
              {"InternalCall", "the CAM has no function of that name"}}) {
            for (const std::string& name : unresolvedCalls(code, scope))
                for (McuFileModule* m : entry->GetModules())
                    AddProblem({m->GetInstanceName(), f.GetName(), name, what});
        }
    }
}
