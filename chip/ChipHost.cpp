/*
 * Holds one pointer to the installed host, which chipHost() looks up on each call, so a swap takes
 * effect from the next call on. The colour table backs the base class, so a host that does not
 * override GetSchemeColor still has colours.
 */
#include "chip/ChipHost.h"

namespace vemo {

namespace {
ChipHost& defaultHost()
{
    static ChipHost host;
    return host;
}
ChipHost* installed = nullptr;
} // namespace

COLORREF ChipHost::GetSchemeColor(const std::string& name)
{
    return defaultSchemeColor(name);
}

ChipHost& chipHost()
{
    return installed ? *installed : defaultHost();
}

ChipHost* setChipHost(ChipHost* host)
{
    // The pointer is not owned: the caller keeps its host alive while installed and can pass the
    // returned one back later.
    ChipHost* previous = installed;
    installed = host;
    return previous;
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
    for (const Entry& e : table)
        if (name == e.name)
            return gdi::RGB(e.r, e.g, e.b);
    return gdi::RGB(0, 0, 0);
}

} // namespace vemo
