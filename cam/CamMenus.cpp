/*
 * Registers the context menus of the design objects as one menu resource, a nested table with a
 * submenu for each kind of object. Each command entry pairs a label with the command number it
 * stands for; entries that only open a submenu carry 0.
 */
#include "cam/CamMenus.h"

#include "app/EditableText.h"
#include "chip/chip.h"
#include "platform/BCMenu.h"

namespace vemo {

void registerDesignObjectMenu()
{
    // The text and chip commands take their numbers from the classes' own constants, while the
    // other menus spell theirs out, so a renumbered command must be changed here by hand. 33023
    // serves for deleting a CAM, a probe and a signal generator alike, so the number alone does
    // not tell what is deleted. The waveform numbers 36001 to 36007 do not follow the order of the
    // list and cannot be worked out from an entry's position. A key named after a tab is only
    // label text.
    BCMenu::RegisterMenuResource(
        kDesignObjectMenuId,
        {{"Editable Text Context Menu",
          0,
          {{"&Hide Text", int(EditableText::kCmdHideText)},
           {"&Edit Text", int(EditableText::kCmdEditText)},
           {"&Font", int(EditableText::kCmdFont)}}},
         {"Chip Context Menu",
          0,
          {{"Chip &Settings", int(chip::kCmdSettings)},
           {"&Hide Chip Name", int(chip::kCmdHideName)},
           {},
           {"Insert new CA&M\tM", int(chip::kCmdInsertCam)},
           {"Create Signal &Generator\tG", int(chip::kCmdSignalGenerator)},
           {"Create Oscilloscope &Probe\tP", int(chip::kCmdProbe)},
           {},
           {"Enter &Wire mode\tW", int(chip::kCmdWireMode)},
           {"Enter &Delete mode\tD", int(chip::kCmdDeleteMode)},
           {},
           {"&Paste\tCtrl+V", int(chip::kCmdPaste)},
           {"&Delete Chip\tDel", int(chip::kCmdDeleteChip)},
           {},
           {"Select &All In Chip", int(chip::kCmdSelectAll)}}},
         {"CAM Context Menu",
          0,
          {{"CAM &Settings", 33086},
           {"&C Code Functions", 33103},
           {"CAM Documentation", 33157},
           {"Chip Settings", 33027},
           {"Cu&t\tCtrl+X", 33115},
           {"&Copy\tCtrl+C", 33116},
           {"&Delete CAM\tDel", 33023}}},
         {"OScope Context Menu", 0, {{"&Oscilloscope", 33108}, {}, {"&Delete Probe", 33023}}},
         {"Signal Generator Context Menu",
          0,
          {{"Signal Generator &Settings", 33109},
           {"&Change to ...",
            0,
            {{"Differential", 36001},
             {},
             {"Data File", 36003},
             {"Pulse", 36007},
             {"Sawtooth", 36004},
             {"Sine", 36002},
             {"Square", 36006},
             {"Triangle", 36005}}},
           {"&Delete Signal Generator", 33023}}},
         {"Contact Context Menu",
          0,
          {{"Connect &Wire", 33134},
           {"Attach Oscilloscope &Probe", 33144},
           {"Attach Signal &Generator", 33147}}}});
}

} // namespace vemo
