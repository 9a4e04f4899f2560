#pragma once
// What a CAM needs of its host C code, which the generator above it (mcucode/) models: the code made
// with the CAM, the CCODE section read into it, the record's code group and method states. The
// generator installs its hooks whenever its library is linked; without it a CAM carries no code and
// writes an empty method state.
#include <memory>
#include <string>

class McuCode;
class McuProgrammable;

namespace vemo {

// A CAM's host code, freed by the generator that made it.
using HostCodePtr = std::unique_ptr<McuCode, void (*)(McuCode*)>;

class HostCodeHooks
{
public:
    HostCodeHooks() = default;
    virtual ~HostCodeHooks();
    HostCodeHooks(const HostCodeHooks&) = delete;
    HostCodeHooks& operator=(const HostCodeHooks&) = delete;

    // A new CAM's code; none from the stand-in. The other calls take the code a CAM holds, maybe none.
    virtual HostCodePtr MakeCode() { return {nullptr, nullptr}; }
    // The CCODE section of the CAM of this library-qualified id was read into its programmable part.
    virtual void CodeSectionRead(McuCode* code, McuProgrammable& program, const std::string& camId) {}
    virtual void SetCurrentGroup(McuCode* code, const std::string& group) {}
    // The MCUSTATE block's text, read into the code and written from it.
    virtual void ReadMethodStates(McuCode* code, const std::string& text) {}
    virtual void WriteMethodStates(const McuCode* code, std::string& text) { text += "0\n"; }
};

// The installed hooks, or the stand-in; never null.
HostCodeHooks& hostCodeHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
HostCodeHooks* setHostCodeHooks(HostCodeHooks* hooks);

} // namespace vemo
