// The CAMs' host code: the generator's side of cam/HostCodeHooks.h, installed at start by every
// program that links the generator (its library names the flag below as undefined, so this file is
// always linked in).
#include "cam/HostCodeHooks.h"
#include "foundation/Singleton.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunctionBank.h"
#include "mcucode/McuMethodState.h"

namespace {

class McuHostCode final : public vemo::HostCodeHooks
{
public:
    vemo::HostCodePtr MakeCode() override
    {
        return {new McuCode, [](McuCode* code) { delete code; }};
    }
    void CodeSectionRead(McuCode* code, McuProgrammable& program, const std::string& camId) override
    {
        McuFunctionBank* bank = Singleton<McuFunctionBank>::Instance();
        bank->SetCurrentCam(camId);
        bank->AddCamFunctions(program);
        if (code)
            code->Build(program);
    }
    void SetCurrentGroup(McuCode* code, const std::string& group) override
    {
        if (code)
            code->SetCurrentGroup(group);
    }
    void ReadMethodStates(McuCode* code, const std::string& text) override
    {
        McuMethodState state;
        state.Read(text);
        if (code)
            code->SetMethodState(state);
    }
    void WriteMethodStates(const McuCode* code, std::string& text) override
    {
        (code ? code->GetMethodState(false) : McuMethodState()).Write(text);
    }
};

bool install()
{
    static McuHostCode hooks;
    vemo::setHostCodeHooks(&hooks);
    return true;
}

} // namespace

extern "C" {
extern const bool vemo_mcucode_host_code_installed;
const bool vemo_mcucode_host_code_installed = install();
}
