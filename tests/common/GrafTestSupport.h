/*
 * Fakes of a window and a scroll view that keep their state in public fields. A test sets the
 * fields that the getters return, then reads back what the setters stored.
 */
#pragma once
// Stand-ins for the drawing window and its scroll area.
#include <QSize>

#include "foundation/GrafUtil.h"

namespace vemo::test {

struct TestWindow : GrafWindow
{
    QSize size{2000, 1500};
    bool maximized = false;
    int invalidations = 0;
    QSize ClientSize() const override { return size; }
    // Counts calls and ignores the flag; nothing is painted.
    void Invalidate(bool) override { ++invalidations; }
    bool IsParentMaximized() const override { return maximized; }
};

struct TestScroll : GrafScrollView
{
    POINT pos{};
    int width = 0, height = 0;
    int vsb = 0, hsb = 0;
    POINT GetScrollPosition() const override { return pos; }
    void ScrollToPosition(POINT p) override { pos = p; }
    void SetScrollSizes(int w, int h) override { width = w, height = h; }
    int VScrollBarWidth() const override { return vsb; }
    int HScrollBarHeight() const override { return hsb; }
};

} // namespace vemo::test
