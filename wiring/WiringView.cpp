/*
 * Holds the pointer to the current view, which the wiring reaches through GetWiringView, falling
 * back to one static view when none is installed.
 */
#include "wiring/WiringView.h"

#include "wiring/WirePreferences.h"

#include <algorithm>

namespace {
WiringView* s_view = nullptr;
WiringView& standIn()
{
    static WiringView v;
    return v;
}
} // namespace

WiringView::WiringView() = default;
WiringView::~WiringView()
{
    // Destroying a view that is not the installed one must leave the current pointer alone.
    if (s_view == this)
        s_view = nullptr;
}

const WirePreferences& WiringView::GetPreferences() const
{
    static const WirePreferences defaults;
    return preferences ? *preferences : defaults;
}

int WiringView::IndexOfWire(const CompoundWire* w) const
{
    auto it = std::find(wireList.begin(), wireList.end(), w);
    return it == wireList.end() ? -1 : int(it - wireList.begin());
}

void WiringView::RemoveWire(const CompoundWire* w)
{
    // Drops the pointer without deleting the wire; an absent wire changes nothing.
    wireList.erase(std::remove(wireList.begin(), wireList.end(), w), wireList.end());
}

WiringView* GetWiringView()
{
    return s_view ? s_view : &standIn();
}

void SetWiringView(WiringView* view)
{
    // The caller keeps ownership, and nothing carries over from the previous view.
    s_view = view;
}

GrafUtil* GetViewGrafUtil()
{
    return GetWiringView()->grafUtil;
}
