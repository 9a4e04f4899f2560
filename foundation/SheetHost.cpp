/*
 * Connects design objects to the installed view host and to the lists of the current design. The
 * list members of the host hold no data: each access asks Design::Current() again, so they follow
 * a change of design, and a reference taken from them should not be kept across one. Noting an
 * obstacle change and removing a wire check for a design first, because objects may outlive it.
 */
#include "foundation/SheetHost.h"

#include "foundation/HelpWindow.h"
#include "foundation/core/HookSlot.h"

#include <algorithm>

namespace vemo {

VEMO_HOOK_SLOT(SheetHost, sheetSlot, sheetHost, setSheetHost)

void noteObstacleChange(int id)
{
    // A body that outlives its design has no obstacle list left to change.
    if (Design* d = Design::IfExists())
        d->NoteObstacleChange(id);
}

void takeObstacleChanges(std::vector<int>& ids)
{
    Design::Current().TakeObstacleChanges(ids);
}

bool SheetHost::ShowHelpContext(unsigned contextId)
{
    // The qualifier is essential: without it the method would call itself endlessly.
    return vemo::ShowHelpContext(contextId);
}

WireList& SheetHost::DesignWires::get() const
{
    return Design::Current().Wires();
}

ObstacleList& SheetHost::DesignObstacles::get() const
{
    return Design::Current().Obstacles();
}

int SheetHost::IndexOfWire(const CompoundWire* w) const
{
    return wireList.get().IndexOf(w);
}

void SheetHost::RemoveWire(const CompoundWire* w)
{
    // A wire that outlives its design is in no list.
    if (Design* d = Design::IfExists())
        d->Wires().Remove(w);
}

COLORREF SheetHost::GetSchemeColor(const std::string& name)
{
    return defaultSchemeColor(name);
}

bool sheetHostInstalled()
{
    return sheetSlot.IsInstalled();
}

COLORREF defaultSchemeColor(const std::string& name)
{
    struct Entry
    {
        const char* name;
        int r, g, b;
    };
    static const Entry table[] = {
        {"Active chip border", 255, 0, 0},
        {"Inactive chip border", 255, 255, 255},
        {"Active chip text", 255, 160, 160},
        {"Inactive chip text", 255, 255, 255},
        {"Active resource panel text", 255, 255, 255},
        {"Inactive resource panel text", 200, 200, 200},
        {"Selected resource panel item text", 255, 160, 160},
        {"Selected chip background", 64, 32, 32},
        {"Unselected chip background", 0, 0, 0},
        {"Selected item color", 255, 128, 128},
    };
    // Names must match exactly, including case. An unknown name gives the same black as
    // "Unselected chip background", so callers cannot tell the two apart.
    for (const Entry& e : table)
        if (name == e.name)
            return gdi::RGB(e.r, e.g, e.b);
    return gdi::RGB(0, 0, 0);
}
} // namespace vemo
