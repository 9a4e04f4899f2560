#pragma once
// The menus of the selection and the modes (1151 the dynamic menu of several selected objects, 1152
// the general and the mode menu, 1153 the menu of a right-button drag) and the program's cursors of
// the modes and the drag, drawn here.
#include <QCursor>

namespace vemo {

constexpr int kDynamicMenuId = 1151;
constexpr int kModeMenuId = 1152;
constexpr int kDragMenuId = 1153;

// Registers the three menus (once).
void registerSelectionMenus();

// Cursor resources: 1010 delete, 1011 connect wire, 1014 place a probe, 1057 select several, 1107 no
// resources, 1108 invalid place, 1126 edit text, 1127 drag, 1128-1138 auto-scroll directions, 1140 edit
// or move text, 1142 no target. 0 is the arrow; a negative id is the system shape -id.
QCursor programCursor(int id);

} // namespace vemo
