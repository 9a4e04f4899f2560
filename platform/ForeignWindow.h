#pragma once
// Bringing another program's top-level window to the front by its window handle (an X11 window id,
// which is what a window's winId() cut to 32 bits gives on the xcb platform).
#include <cstdint>

namespace vemo {

// Asks the window manager to activate the window and raises it in the stacking order, which is all
// there is without a window manager. False where the platform has no such windows (offscreen,
// Wayland) or the handle is 0; the request itself has no answer.
bool BringWindowToFront(uint32_t window);

} // namespace vemo
