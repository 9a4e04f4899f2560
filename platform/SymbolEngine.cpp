#include "platform/SymbolEngine.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdlib>

namespace vemo {

namespace {

std::string demangled(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !d)
        return name;
    std::string s(d);
    std::free(d);
    return s;
}

// The name of the innermost inlined function at pc, when pc lies in one.
std::string inlinedName(Dwfl_Module* module, Dwarf_Addr pc)
{
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = dwfl_module_addrdie(module, pc, &bias);
    if (!cu)
        return std::string();
    Dwarf_Die* scopes = nullptr;
    const int n = dwarf_getscopes(cu, pc - bias, &scopes);
    std::string name;
    for (int i = 0; i < n; ++i)
        if (dwarf_tag(&scopes[i]) == DW_TAG_inlined_subroutine) {
            Dwarf_Attribute attr;
            Dwarf_Die origin;
            Dwarf_Die* named = &scopes[i];
            if (dwarf_attr(named, DW_AT_abstract_origin, &attr) && dwarf_formref_die(&attr, &origin))
                named = &origin;
            Dwarf_Attribute linkage;
            const char* raw = nullptr;
            if (dwarf_attr_integrate(named, DW_AT_linkage_name, &linkage))
                raw = dwarf_formstring(&linkage);
            name = raw ? demangled(raw) : std::string(dwarf_diename(named) ? dwarf_diename(named) : "");
            break;
        }
    std::free(scopes);
    return name;
}

} // namespace

SymbolEngine::SymbolEngine(int pid)
{
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             &debugInfoPath};
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return;
    if (dwfl_linux_proc_report(dwfl, pid > 0 ? pid : getpid()) != 0 ||
        dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
        dwfl_end(dwfl);
        return;
    }
    myDwfl = dwfl;
}

SymbolEngine::~SymbolEngine()
{
    if (myDwfl)
        dwfl_end(myDwfl);
}

bool SymbolEngine::Query(std::uint64_t address, bool returnAddress, SymbolInfo& info) const
{
    info = SymbolInfo();
    if (!myDwfl || address == 0)
        return false;
    const Dwarf_Addr pc = returnAddress ? address - 1 : address;
    Dwfl_Module* module = dwfl_addrmodule(myDwfl, pc);
    if (!module)
        return false;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* name = dwfl_module_addrinfo(module, pc, &offset, &sym, nullptr, nullptr, nullptr);
    if (name) {
        info.symbol = demangled(name);
        info.displacement = address - (pc - offset);
    }
    const std::string inlined = inlinedName(module, pc);
    if (!inlined.empty())
        info.symbol = inlined + (info.symbol.empty() ? std::string() : " in " + info.symbol);
    if (Dwfl_Line* line = dwfl_module_getsrc(module, pc)) {
        int lineNumber = 0;
        const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
        if (file) {
            info.file = file;
            info.line = lineNumber;
        }
    }
    return !info.symbol.empty() || !info.file.empty();
}

} // namespace vemo
