#pragma once
// The program's own resources: the main menu 1005, the main toolbar 1005, the accelerators, the
// program icon and the What's This texts, all drawn or written here.
#include "platform/BCMenu.h"

#include <QIcon>
#include <QKeySequence>
#include <string>
#include <vector>

namespace vemo::resources {

// Registers menu 1005 and toolbar 1005 with the menu registries (once).
void registerMainResources();
// The main menu's items.
const std::vector<BCMenuItemDef>& mainMenu();
// The main toolbar's buttons (0 = separator).
const std::vector<BCToolbarButtonDef>& mainToolbar();
// Draws the main toolbar's button images now, on any thread (the start draws them on its warm-up
// thread while the window is built); each is drawn once, by whichever thread asks first.
void drawToolbarImages();

struct Accelerator
{
    unsigned commandId;
    QKeySequence keys;
};
// Accelerator table 1005.
const std::vector<Accelerator>& accelerators();

// The program's icon.
QIcon programIcon();
// The text of a help popup id (What's This), empty for an unknown id.
std::string whatsThisText(int popupId);

} // namespace vemo::resources

// The pop-up of the menu whose item text is the given text (sub-menus searched), or null.
BCMenu* FindSubMenuByText(BCMenu* menu, const std::string& text);
// Appends the four chip types to the menu: "KP410R06" (33122), "KP310R06" (33123), a separator,
// "KP411R06" (33124) and "KP311R06" (33125).
void AppendChipTypeMenuItems(BCMenu* menu);
