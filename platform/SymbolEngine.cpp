/*
 * Turns code addresses into function names, source files and line numbers with libdw, which is
 * loaded at run time. The constructor opens a session, reports the modules of the process to it
 * and keeps it only when both steps succeed. Query then finds the module of an address and asks it
 * for the symbol, the inlined function and the source line. The table of library functions is
 * shared by all engines and filled once.
 */
#include "platform/SymbolEngine.h"

#include "platform/SharedLibrary.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdlib>

namespace vemo {

namespace {

// The debug-information library, opened for the first report: the program starts without it.
struct Dw
{
    decltype(&::dwfl_begin) begin = nullptr;
    decltype(&::dwfl_end) end = nullptr;
    decltype(&::dwfl_linux_proc_report) procReport = nullptr;
    decltype(&::dwfl_report_end) reportEnd = nullptr;
    decltype(&::dwfl_linux_proc_find_elf) procFindElf = nullptr;
    decltype(&::dwfl_standard_find_debuginfo) findDebuginfo = nullptr;
    decltype(&::dwfl_addrmodule) addrModule = nullptr;
    decltype(&::dwfl_module_addrinfo) moduleAddrInfo = nullptr;
    decltype(&::dwfl_module_addrdie) moduleAddrDie = nullptr;
    decltype(&::dwfl_module_getsrc) moduleGetSrc = nullptr;
    decltype(&::dwfl_lineinfo) lineInfo = nullptr;
    decltype(&::dwarf_getscopes) getScopes = nullptr;
    decltype(&::dwarf_tag) tag = nullptr;
    decltype(&::dwarf_attr) attr = nullptr;
    decltype(&::dwarf_attr_integrate) attrIntegrate = nullptr;
    decltype(&::dwarf_formref_die) formrefDie = nullptr;
    decltype(&::dwarf_formstring) formString = nullptr;
    decltype(&::dwarf_diename) dieName = nullptr;
};

// Null when the library or one of its functions is missing: no frame is named.
const Dw* dw()
{
    // The initializer runs once, so a missing library is not searched for again. The table is
    // handed out only when every pointer is bound, which lets callers use them without checks.
    static const Dw* found = []() -> const Dw* {
        static const SharedLibrary lib({"libdw.so.1", "libdw.so"});
        static Dw d;
        const bool all = lib.Bind(d.begin, "dwfl_begin") && lib.Bind(d.end, "dwfl_end") &&
                         lib.Bind(d.procReport, "dwfl_linux_proc_report") &&
                         lib.Bind(d.reportEnd, "dwfl_report_end") &&
                         lib.Bind(d.procFindElf, "dwfl_linux_proc_find_elf") &&
                         lib.Bind(d.findDebuginfo, "dwfl_standard_find_debuginfo") &&
                         lib.Bind(d.addrModule, "dwfl_addrmodule") &&
                         lib.Bind(d.moduleAddrInfo, "dwfl_module_addrinfo") &&
                         lib.Bind(d.moduleAddrDie, "dwfl_module_addrdie") &&
                         lib.Bind(d.moduleGetSrc, "dwfl_module_getsrc") && lib.Bind(d.lineInfo, "dwfl_lineinfo") &&
                         lib.Bind(d.getScopes, "dwarf_getscopes") && lib.Bind(d.tag, "dwarf_tag") &&
                         lib.Bind(d.attr, "dwarf_attr") && lib.Bind(d.attrIntegrate, "dwarf_attr_integrate") &&
                         lib.Bind(d.formrefDie, "dwarf_formref_die") &&
                         lib.Bind(d.formString, "dwarf_formstring") && lib.Bind(d.dieName, "dwarf_diename");
        return all ? &d : nullptr;
    }();
    return found;
}

std::string demangled(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that is not a mangled C++ one, such as "main", fails to demangle and is returned
    // unchanged.
    if (status != 0 || !d)
        return name;
    std::string s(d);
    std::free(d);
    return s;
}

// The name of the innermost inlined function at pc, when pc lies in one.
std::string inlinedName(const Dw& d, Dwfl_Module* module, Dwarf_Addr pc)
{
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = d.moduleAddrDie(module, pc, &bias);
    if (!cu)
        return std::string();
    Dwarf_Die* scopes = nullptr;
    // Debug information uses the module's own addresses, so the load bias is taken off: pc
    // 0x7f0000001234 with bias 0x7f0000000000 is looked up as 0x1234. Scopes come innermost first,
    // so the first inlined one found is the deepest. A result of 0 or -1 skips the loop and leaves
    // the name empty.
    const int n = d.getScopes(cu, pc - bias, &scopes);
    std::string name;
    for (int i = 0; i < n; ++i)
        if (d.tag(&scopes[i]) == DW_TAG_inlined_subroutine) {
            Dwarf_Attribute attr;
            Dwarf_Die origin;
            Dwarf_Die* named = &scopes[i];
            // The entry of an inlined call refers to the function's abstract entry, which carries
            // the name.
            if (d.attr(named, DW_AT_abstract_origin, &attr) && d.formrefDie(&attr, &origin))
                named = &origin;
            Dwarf_Attribute linkage;
            const char* raw = nullptr;
            // The linkage name is preferred because it demangles to the qualified name with its
            // parameters; without one, the plain name is used.
            if (d.attrIntegrate(named, DW_AT_linkage_name, &linkage))
                raw = d.formString(&linkage);
            name = raw ? demangled(raw) : std::string(d.dieName(named) ? d.dieName(named) : "");
            break;
        }
    // dwarf_getscopes allocates the array and leaves freeing it to the caller.
    std::free(scopes);
    return name;
}

} // namespace

SymbolEngine::SymbolEngine(int pid)
{
    const Dw* d = dw();
    if (!d)
        return;
    // The session keeps a pointer to these callbacks, so they have to outlive it; hence the static
    // storage.
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {d->procFindElf, d->findDebuginfo, nullptr, &debugInfoPath};
    Dwfl* dwfl = d->begin(&callbacks);
    if (!dwfl)
        return;
    // Modules can be looked up only after the report is ended. If either call fails, the session
    // is closed and myDwfl stays null, which makes Query answer false.
    if (d->procReport(dwfl, pid > 0 ? pid : getpid()) != 0 || d->reportEnd(dwfl, nullptr, nullptr) != 0) {
        d->end(dwfl);
        return;
    }
    myDwfl = dwfl;
}

SymbolEngine::~SymbolEngine()
{
    if (myDwfl)
        dw()->end(myDwfl);
}

bool SymbolEngine::Query(std::uint64_t address, bool returnAddress, SymbolInfo& info) const
{
    info = SymbolInfo();
    if (!myDwfl || address == 0)
        return false;
    const Dw& d = *dw();
    // When a call is the last instruction of a line or function, its return address already
    // belongs to what follows. One byte back lies inside the call itself.
    const Dwarf_Addr pc = returnAddress ? address - 1 : address;
    Dwfl_Module* module = d.addrModule(myDwfl, pc);
    if (!module)
        return false;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* name = d.moduleAddrInfo(module, pc, &offset, &sym, nullptr, nullptr, nullptr);
    if (name) {
        info.symbol = demangled(name);
        // The symbol starts at pc - offset, but the distance is counted from the address given:
        // for return address 0x1050, pc is 0x104f, offset 0x4f, the start 0x1000 and the
        // displacement 0x50.
        info.displacement = address - (pc - offset);
    }
    const std::string inlined = inlinedName(d, module, pc);
    // An inlined function is shown as "inner in outer"; the displacement remains that from the
    // start of the outer symbol.
    if (!inlined.empty())
        info.symbol = inlined + (info.symbol.empty() ? std::string() : " in " + info.symbol);
    if (Dwfl_Line* line = d.moduleGetSrc(module, pc)) {
        int lineNumber = 0;
        const char* file = d.lineInfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        if (file) {
            info.file = file;
            info.line = lineNumber;
        }
    }
    // Either a symbol or a source file is enough for success, so callers have to allow for the
    // other being empty.
    return !info.symbol.empty() || !info.file.empty();
}

} // namespace vemo
