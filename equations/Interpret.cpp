/*
 * Runs a program text through an interpreter that is loaded as a shared library at run time, and
 * turns the typed result into text. Execute gets the entry point from findEntry, calls it, and
 * converts the result according to its type tag. Entry points are cached per folder and shared by
 * all instances under one lock, while error text and line belong to the instance. A failed run
 * fills these two and a successful one leaves them alone, so they describe the last failure, not
 * necessarily the last run.
 */
#include "equations/Interpret.h"

#include "equations/interpreter/zuzuririda_api.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>

const char* const Interpret::SelfTestProgram = "string answer = StrMake(10);\n return answer;\n";
const char* const Interpret::ComponentFileName = "libzuzuririda.so";

namespace {

// The hexadecimal values do not fit a signed 32-bit integer, so they are cast here to negative
// numbers and cast back to unsigned in the switches that compare them.
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154u);

// The component stays loaded once found; each run is still its own instance, since the entry keeps no
// state between calls.
int32_t findEntry(const std::string& folder, ZzRunFunction& entry)
{
    static std::mutex lock;
    static std::map<std::string, ZzRunFunction> loaded;
    // Held through the load as well, so two threads asking for the same folder cannot both load it
    // and race on the map.
    std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.find(folder);
    if (it != loaded.end()) {
        entry = it->second;
        return 0;
    }
    std::string path = folder;
    // An empty folder gets no slash, since "/" plus the file name would point at the root
    // directory.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += Interpret::ComponentFileName;
    // RTLD_NOW resolves the component's functions at once, so an unresolved one fails here and not
    // in the middle of a run. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return kClassNotRegistered;
    void* sym = dlsym(handle, ZUZURIRIDA_ENTRY_NAME);
    if (sym == nullptr) {
        // The handle is not kept anywhere, so it has to be released before this return.
        dlclose(handle);
        return kNoInterface;
    }
    entry = reinterpret_cast<ZzRunFunction>(sym);
    // Only a success is remembered; after a failure the next call tries to load again.
    loaded.emplace(folder, entry);
    return 0;
}

std::string creationFailureText(int32_t code)
{
    switch (static_cast<uint32_t>(code)) {
    case 0x80004002u:
        return "The specified class does not implement the requested\n"
               "interface, or the controlling IUnknown does not\n"
               "expose the requested interface.\n";
    case 0x80040110u:
        return "This class cannot be created as part of an aggregate.";
    case 0x80040154u:
        return "A specified class is not registered\n"
               "in the registration database or the type of server you\n"
               "requested in the CLSCTX enumeration is not registered\n"
               "or the values for the server types in the registry are corrupt.\n";
    default:
        return "Unknown error";
    }
}

} // namespace

Interpret::Interpret() = default;

Interpret::Interpret(std::string componentFolder) : myFolder(std::move(componentFolder)) {}

Interpret::~Interpret() = default;

std::string Interpret::GetErrorMessage() const
{
    return myErrorText;
}

std::string Interpret::Execute(const std::string& programText)
{
    ZzRunFunction entry = nullptr;
    int32_t created = findEntry(myFolder.empty() ? GetComponentFolder() : myFolder, entry);
    // Nothing has run yet, so there is no line to report, and the text names the load failure
    // instead of an interpreter status.
    if (created != 0) {
        myErrorText = "C Interpreter creation error\n" + creationFailureText(created);
        myErrorLine = 0;
        return "ERROR";
    }
    ZzResult result;
    int32_t status = entry(programText.data(), programText.size(), &result);
    // There is no early return on failure: the result still goes through the conversion below, so
    // that its string is released on this path too.
    if (status != 0) {
        myErrorText =
            StatusText(status) + ".  \nEncountered while attempting to interpret:\n\n" + programText;
        myErrorLine = result.errorLine;
    }
    std::string text;
    switch (result.type) {
    case ZZ_RESULT_I4:
        text = vemo::strFormat("%d", result.intValue);
        break;
    // "%f" gives six decimals, so 2.5 becomes "2.500000".
    case ZZ_RESULT_R8:
        text = vemo::strFormat("%f", result.doubleValue);
        break;
    case ZZ_RESULT_STRING:
        // "%s" ends at the first NUL, as the string's conversion does
        text = result.stringValue ? std::string(result.stringValue) : std::string();
        break;
    case ZZ_RESULT_BOOL:
        // Only the low 16 bits count, read as signed: 0xFFFF gives "-1" and 1 gives "1".
        text = vemo::strFormat("%d", static_cast<int>(static_cast<int16_t>(result.intValue)));
        break;
    default:
        text = "ERROR";
        break;
    }
    // Must come after the switch, which copies the string into text. It runs for every result
    // type, as freeing a null pointer does nothing.
    std::free(result.stringValue);
    return text;
}

// Codes without a case of their own, 0 included, get the default text.
std::string Interpret::StatusText(int32_t status)
{
    switch (static_cast<uint32_t>(status)) {
    case 0x80000008u:
        return "Revoziviraz interpreter failure - Fatal";
    case 0x80004001u:
        return "Not Implemented";
    case 0x80004002u:
        return "No such interface supported";
    case 0x80004003u:
        return "Invalid Pointer";
    case 0x80004004u:
        return "Operation Aborted";
    case 0x80004005u:
        return "Unspecified failure";
    case 0x8000FFFFu:
        return "Unexpected Failure";
    case 0x80070005u:
        return "General access denied error";
    case 0x80070006u:
        return "Invalid handle";
    case 0x8007000Eu:
        return "Failed to allocate necessary memory";
    case 0x80070057u:
        return "One or more arguments are invalid";
    case 0x80080001u:
        return "Revoziviraz Stack error - Fatal";
    case 0x80080002u:
        return "Function argument has incorrect type";
    case 0x80080003u:
        return "Function not defined";
    case 0x80080004u:
        return "Function already defined previously";
    case 0x80080005u:
        return "Invalid file name or cannot access file";
    case 0x80080006u:
        return "Invalid expression";
    case 0x80080007u:
        return "Square root of negative number";
    case 0x80080008u:
        return "General syntax error";
    case 0x8008000Au:
        return "File name is missing";
    case 0x8008000Bu:
        return "No code is available to execute at global scope";
    case 0x8008000Cu:
        return "Symbol was already declared previously";
    case 0x8008000Du:
        return "Symbol was not declared";
    case 0x8008000Eu:
        return "Parameter was declared in the function argument list";
    case 0x8008000Fu:
        return "Data type mismatch";
    case 0x80080010u:
        return "Return data type mismatch";
    case 0x80080011u:
        return "Some function path does not return a value";
    case 0x80080012u:
        return "Revoziviraz data type mismatch - unexpected - fatal";
    case 0x80080013u:
        return "Cannot modify a variable that is passed by reference";
    case 0x80080014u:
        return "Unsupported or incomplete escape sequence exists in the string";
    case 0x80080015u:
        return "Math library function call error";
    default:
        return "Default error case.  Unknown error";
    }
}

// A missing component or a failed load makes Execute return "ERROR", which does not equal "10", so
// the test is false and GetErrorMessage holds the reason.
bool Interpret::RunSelfTest()
{
    return Execute(SelfTestProgram) == "10";
}
