#pragma once
// What the CAM's context menu asks of the CAM dialog, its documentation and the code-function
// settings. Until those are built the requests cannot be carried out: they answer failure.
class CAMg;

namespace vemo {

// Runs the CAM's parameter dialog modally; its result (2 cancel, 5 keep settings that no longer fit
// the chip), or -1 when the dialog cannot be shown.
int runCamSettingsDialog(CAMg& cam);
// Opens the CAM's documentation without showing the dialog; false when it cannot.
bool showCamDocumentation(CAMg& cam);
// Shows the CAM's code-function settings dialog modally; false when it cannot.
bool showCamCodeFunctions(CAMg& cam);

} // namespace vemo
