/*
 * Forwards the CAM menu's requests to the CAM itself, to CAM_Dialog or to an installed handler; a
 * null owner is passed on when the CAM has no drawing utility or window.
 */
#include "cam/CamCommands.h"

#include "cam/CAMg.h"
#include "cam/ui/CamDialog.h"
#include "foundation/GrafUtil.h"

namespace vemo {

int runCamSettingsDialog(CAMg& cam)
{
    return cam.DoModal();
}

bool showCamDocumentation(CAMg& cam)
{
    GrafUtil* gu = cam.GetGrafUtil();
    QWidget* owner = gu && gu->GetWindow() ? gu->GetWindow()->Widget() : nullptr;
    return CAM_Dialog::OpenDocumentation(cam, owner);
}

namespace {
CamCodeFunctionsHandler codeFunctionsHandler = nullptr;
}

void setCamCodeFunctionsHandler(CamCodeFunctionsHandler handler)
{
    codeFunctionsHandler = handler;
}

bool showCamCodeFunctions(CAMg& cam)
{
    // Tested first, so without a handler the CAM is not touched.
    if (!codeFunctionsHandler)
        return false;
    GrafUtil* gu = cam.GetGrafUtil();
    QWidget* owner = gu && gu->GetWindow() ? gu->GetWindow()->Widget() : nullptr;
    return codeFunctionsHandler(cam, owner);
}

} // namespace vemo
