#pragma once
// Menu resource 1123, the context menus of the design objects, one pop-up per kind of object:
// 0 editable text, 1 chip, 2 CAM, 3 oscilloscope probe, 4 signal generator, 5 contact.
namespace vemo {

constexpr int kDesignObjectMenuId = 1123;
constexpr int kDesignObjectToolbarId = 1124;

// Registers the whole resource (again, so a partial registration elsewhere cannot hide pop-ups).
void registerDesignObjectMenu();

} // namespace vemo
