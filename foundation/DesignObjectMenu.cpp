/*
 * Describes the context menus of the design objects as one nested table and hands it to BCMenu
 * under a single resource number. Callers run the registration function; nothing here keeps state.
 */
#include "foundation/DesignObjectMenu.h"

#include "platform/BCMenu.h"

namespace vemo {

void registerDesignObjectMenu()
{
    // The order of the pop-ups is fixed, because they are known by position: the contact menu must
    // stay sixth to be number 5. Command numbers recur on purpose across pop-ups: 33023 deletes a
    // chip, a CAM, a probe or a generator, and 33027 opens the chip settings from both the chip
    // and the CAM menu. A changed number has to change in each place.
    BCMenu::RegisterMenuResource(
        kDesignObjectMenuId,
        {{"Editable Text Context Menu", 0, {{"&Hide Text", 33074}, {"&Edit Text", 33075}, {"&Font", 33077}}},
         {"Chip Context Menu",
          0,
          {{"Chip &Settings", 33027},
           {"&Hide Chip Name", 33087},
           {},
           {"Insert new CA&M\tM", 33022},
           {"Create Signal &Generator\tG", 33046},
           {"Create Oscilloscope &Probe\tP", 33048},
           {},
           {"Enter &Wire mode\tW", 33030},
           {"Enter &Delete mode\tD", 33033},
           {},
           {"&Paste\tCtrl+V", 33114},
           {"&Delete Chip\tDel", 33023},
           {},
           {"Select &All In Chip", 33119}}},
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
