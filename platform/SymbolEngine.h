#pragma once
// Symbols of code addresses in another process (or this one), from its memory map and the debug
// information of its modules (elfutils' libdw). Used by the crash reporter, never in the crashed
// process: reading the map and the module files needs no ptrace.
#include <cstdint>
#include <memory>
#include <string>

struct Dwfl;

namespace vemo {

struct SymbolInfo
{
    std::string symbol;             // demangled; the innermost inlined function where there is one
    std::uint64_t displacement = 0; // from the symbol's start
    std::string file;               // source file, empty without line information
    int line = 0;
};

class SymbolEngine
{
public:
    // pid 0: this process.
    explicit SymbolEngine(int pid);
    ~SymbolEngine();
    SymbolEngine(const SymbolEngine&) = delete;
    SymbolEngine& operator=(const SymbolEngine&) = delete;

    bool IsReady() const { return myDwfl != nullptr; }
    // returnAddress: the address follows a call, so its line is that of the byte before it.
    bool Query(std::uint64_t address, bool returnAddress, SymbolInfo& info) const;

private:
    ::Dwfl* myDwfl = nullptr;
};

} // namespace vemo
