#pragma once
// What the design objects' context menus ask of the view's interaction modes. Until the modes exist
// these requests cannot be carried out and answer false.
#include "foundation/GrafUtilTypes.h"

namespace ViewModes {

// The view's commands that create a probe of either kind.
constexpr unsigned kCmdCreateProbe = 33048;     // "Create Oscilloscope &Probe"
constexpr unsigned kCmdCreateGenerator = 33046; // "Create Signal &Generator"

// Makes a new wire mode the view's mode, posts a mouse move and a left-button press at the window
// point and marks the mode as started from a menu, so that a wire starts there.
bool StartWireAtPoint(POINT p);
// Makes a new edit mode the view's mode, posts the create command, then a mouse move and a left-button
// release at the window point, so that the new object is dropped there.
bool DropNewObjectAt(unsigned createCommand, POINT p);

} // namespace ViewModes
