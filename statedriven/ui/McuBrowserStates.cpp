/*
 * Answers questions about single CAMs from their code, their owner and the singleton managers, and
 * folds selection states together. isListed builds on isProgrammable, onUsableChip on ownerChip,
 * and combineStates on camState; nothing is cached here, so each call reads the current data.
 */
#include "statedriven/ui/McuBrowserStates.h"

#include "cam/CAMFinder.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "mcucode/McuCode.h"
#include "statedriven/McuDisplayManager.h"

namespace mcubrowser {

bool isProgrammable(CAMg* cam)
{
    return cam && cam->GetMcuCode().GetFunctionSetCount() > 0;
}

bool isListed(CAMg* cam)
{
    return isProgrammable(cam) || !Singleton<McuDisplayManager>::Instance()->OnlyShowProgrammable;
}

chip* groupingChip(CAMg* cam)
{
    ChipFromCAM finder(cam);
    return Singleton<ChipManager>::Instance()->FindChip(finder);
}

chip* ownerChip(CAMg* cam)
{
    return dynamic_cast<chip*>(cam->GetOwner());
}

bool onUsableChip(CAMg* cam)
{
    chip* c = ownerChip(cam);
    return !c || c->IsReconfigurable();
}

std::string typeKey(CAMg* cam)
{
    return vemo::strFormat("%s\\%s", cam->GetLibraryName().c_str(), cam->GetModuleId().c_str());
}

int camState(CAMg* cam)
{
    return cam->GetMcuCode().GetMethodState(true).GetCombinedState();
}

int combineStates(const std::vector<CAMg*>& cams)
{
    // States -1, 1, 1 give 1, while 1, 0 give 2. Once at 2 the result stays there, and an empty
    // list or one with only -1 values returns -1.
    int result = -1;
    for (CAMg* cam : cams) {
        const int v = camState(cam);
        if (v == -1)
            continue;
        if (result == -1)
            result = v;
        else if (result != v)
            result = 2;
    }
    return result;
}

void writeAllStates(CAMg* cam, int value)
{
    McuMethodState state = cam->GetMcuCode().GetMethodState(false);
    state.SetAllStates(value);
    cam->GetMcuCode().SetMethodState(state);
}

} // namespace mcubrowser
