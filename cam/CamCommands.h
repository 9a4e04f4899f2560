#pragma once
// What the CAM's context menu asks of the CAM dialog, its documentation and the code-function
// settings. The code-function dialog lives with the C-code options, which install it here; until then
// the settings answer failure.
class CAMg;
class QWidget;

namespace vemo {

// Runs the CAM's parameter dialog modally; its result (1 OK, 2 cancel, 5 keep settings that no longer
// fit the chip).
int runCamSettingsDialog(CAMg& cam);
// Opens the CAM's documentation without showing the dialog, or reports that it is missing; false when
// it is missing.
bool showCamDocumentation(CAMg& cam);
// Shows the CAM's code-function settings dialog modally; false when it cannot.
bool showCamCodeFunctions(CAMg& cam);
// The dialog behind showCamCodeFunctions, given the CAM and the window that owns the dialog.
using CamCodeFunctionsHandler = bool (*)(CAMg& cam, QWidget* owner);
void setCamCodeFunctionsHandler(CamCodeFunctionsHandler handler);

} // namespace vemo
