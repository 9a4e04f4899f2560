// Sheet coordinates, zoom, scrolling and printing geometry of the drawing utility.
#include "foundation/GrafUtil.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>

#include "foundation/DibUtil.h"

namespace {
// Re-entrance guards shared by every GrafUtil: handlers that run while the zoom or size changes.
bool s_zooming = false;
bool s_sizing = false;

// Holds a flag true for one scope and clears it on every return path. It clears rather than
// restores, so callers must test the flag before making a guard.
struct FlagGuard
{
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

QSize screenSize()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->size();
    return QSize(1920, 1080);
}

// The off-screen bitmap: at least 2000 pixels wide, three quarters as high.
QSize backBufferSize()
{
    // A 1920-pixel screen gives 2000 x 1500, a 2560-pixel one 2560 x 1920.
    const int w = std::max(screenSize().width(), 2000);
    return QSize(w, vemo::truncToInt32(w * 0.75));
}

constexpr size_t kPageBytes = 4096;

// Holds at most one bitmap being made in the background; the lock covers every look at the future.
struct PreparedBackBuffer
{
    std::mutex lock;
    std::future<std::unique_ptr<DibSection>> made;
};

PreparedBackBuffer& preparedBackBuffer()
{
    static PreparedBackBuffer p;
    return p;
}

// The prepared bitmap when there is one of this size; null otherwise (one of another size goes).
std::unique_ptr<DibSection> takePreparedBackBuffer(const QSize& size)
{
    PreparedBackBuffer& p = preparedBackBuffer();
    std::lock_guard<std::mutex> hold(p.lock);
    if (!p.made.valid())
        return nullptr;
    // get() waits for the worker if it is still busy and leaves the future invalid, so a prepared
    // bitmap is handed out once.
    std::unique_ptr<DibSection> dib = p.made.get();
    if (dib && dib->image.size() != size)
        dib.reset();
    return dib;
}

int screenDpiY()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return int(std::lround(s->logicalDotsPerInchY()));
    return 96;
}
} // namespace

GrafUtil::GrafUtil(GrafWindow* view, GrafScrollView* scrollView) : m_view(view), m_scrollView(scrollView)
{
    // DeviceToLogical divides by the scale, so nothing may be converted until UpdateScale has
    // replaced these zeros.
    m_scale = DPoint(0.0, 0.0);
    m_drawMode = gdi::R2_COPYPEN;
    m_rasterOp = gdi::SRCCOPY;
    m_bkMode = gdi::OPAQUE;
    m_backgroundColor = 0;
    SetPen(0xFFFFFF, 1, gdi::PS_SOLID);
    SetBrushColor(0);
    makeBrush();

    m_screenSize = screenSize();
    // 12 points on the screen, rounded as the platform's multiply-divide does
    m_baseFontHeight = -((12 * screenDpiY() + 36) / 72);

    EnsureBackBuffer();

    LogFont lf;
    // At 96 dots per inch this is -16: (1152 + 36) / 72 truncates to 16. A negative height asks
    // for the character height, not the cell height.
    lf.height = m_baseFontHeight;
    lf.weight = gdi::FW_NORMAL;
    lf.charSet = 0;
    lf.pitchAndFamily = gdi::FF_ROMAN;
    std::strcpy(lf.faceName, vemo::kSheetFace);
    m_logFont = lf;
    makeFont();

    QSize client = m_view ? m_view->ClientSize() : QSize(0, 0);
    m_clientSize = client;
    if (m_scrollView) {
        // The clip covers the whole screen until OnSize narrows it to the client area.
        m_clipRect = RECT{0, 0, m_screenSize.width(), m_screenSize.height()};
        m_sheetExtent = QSize(2000, 1500);
        m_aspectRatio = 0.75;
    } else {
        m_clipRect = RECT{0, 0, client.width(), client.height()};
        // a window of no size still gets a usable mapping
        m_sheetExtent = QSize(std::max(client.width(), 1), std::max(client.height(), 1));
        m_aspectRatio = double(m_sheetExtent.height()) / m_sheetExtent.width();
    }
    SetZoom(1.0, -1, -1);
}

GrafUtil::~GrafUtil() = default;

QSize GrafUtil::GetScreenSize() const
{
    return screenSize();
}

bool GrafUtil::SetAlwaysDraw(bool on)
{
    bool old = m_alwaysDraw;
    m_alwaysDraw = on;
    return old;
}

// ---- coordinates

DPoint GrafUtil::DeviceToLogical(int x, int y, bool addScroll) const
{
    // The scroll offset is in pixels, so it is added before dividing: at scale 20, x = 300
    // scrolled by 100 is logical 20.
    double dx = x, dy = y;
    if (addScroll) {
        POINT s = GetScrollPosition();
        dx += s.x;
        dy += s.y;
    }
    return DPoint(dx / m_scale.x, dy / m_scale.y);
}

POINT GrafUtil::LogicalToDevice(const DPoint& p, bool subtractScroll) const
{
    // Rounding comes before the scroll is taken off, so a sheet point keeps its pixel relative to
    // its neighbours at any scroll offset. The subtraction is done in long long so that it cannot
    // overflow before it is saturated.
    POINT r{RoundToDevice(p.x * m_scale.x), RoundToDevice(p.y * m_scale.y)};
    if (subtractScroll) {
        POINT s = GetScrollPosition();
        r.x = SaturateDevice((long long)r.x - s.x);
        r.y = SaturateDevice((long long)r.y - s.y);
    }
    return r;
}

RECT GrafUtil::LogicalToDeviceRect(const DRect& r, bool subtractScroll) const
{
    POINT a = LogicalToDevice(DPoint(r.left, r.top), subtractScroll);
    POINT b = LogicalToDevice(DPoint(r.right, r.bottom), subtractScroll);
    return RECT{a.x, a.y, b.x, b.y};
}

DRect GrafUtil::DeviceToLogicalRect(int left, int top, int right, int bottom, bool addScroll) const
{
    return DRect(DeviceToLogical(left, top, addScroll), DeviceToLogical(right, bottom, addScroll));
}

DPoint GrafUtil::SnapToPixel(const DPoint& p) const
{
    // At scale 20, 1.03 becomes pixel 20.6, rounds to 21 and returns as 1.05. Scrolling plays no
    // part.
    return DPoint(RoundToInt(p.x * m_scale.x) / m_scale.x, RoundToInt(p.y * m_scale.y) / m_scale.y);
}

DPoint GrafUtil::GetUnitsPerPixel() const
{
    return DPoint(1.0 / m_scale.x, 1.0 / m_scale.y);
}

DPoint GrafUtil::AdjustForAspect(const DPoint& v) const
{
    // Only one component is ever changed, and it is made smaller or left alone: at ratio 0.75, (4,
    // 3) becomes (3, 3). RemoveAspect must keep the same branch test to stay its inverse.
    if (m_aspectRatio >= 1.0)
        return DPoint(v.x, v.y / m_aspectRatio);
    return DPoint(v.x * m_aspectRatio, v.y);
}

DPoint GrafUtil::RemoveAspect(const DPoint& v) const
{
    if (m_aspectRatio >= 1.0)
        return DPoint(v.x, v.y * m_aspectRatio);
    return DPoint(v.x / m_aspectRatio, v.y);
}

bool GrafUtil::IsRectVisible(int left, int top, int right, int bottom) const
{
    // Edges count as inside, so a box that just touches the client area is visible. The test
    // expects left <= right and top <= bottom.
    return !(left > m_clientSize.width() || top > m_clientSize.height() || right < 0 || bottom < 0);
}

// ---- scrolling and zoom

POINT GrafUtil::GetScrollPosition() const
{
    // While printing, the offset comes from the stored origin, so the conversions follow the print
    // geometry and not the live scroll bars.
    if (m_printing || !m_scrollView || !m_scrollView->HasWindow())
        return m_storedOrigin;
    return m_scrollView->GetScrollPosition();
}

POINT GrafUtil::ScrollToPosition(POINT p)
{
    POINT old = GetScrollPosition();
    if (!m_printing && m_scrollView)
        m_scrollView->ScrollToPosition(p);
    return old;
}

void GrafUtil::UpdateScale()
{
    // The factor 0.01 makes the sheet 100 logical units wide and 100 high at any zoom. A 2000 x
    // 1500 extent at zoom 1 gives 20 pixels per unit across but 15 down.
    m_scale = DPoint(m_sheetExtent.width() * m_zoom * 0.01, m_sheetExtent.height() * m_zoom * 0.01);
}

void GrafUtil::UpdateScrollSizes()
{
    if (!m_scrollView || m_printing)
        return;
    int w = RoundToInt(m_sheetExtent.width() * m_zoom) + m_scrollView->VScrollBarWidth();
    int h = RoundToInt(m_sheetExtent.height() * m_zoom) + m_scrollView->HScrollBarHeight();
    // The scroll view is told only of a real change of size.
    if (QSize(w, h) != m_scrollSize) {
        m_scrollSize = QSize(w, h);
        m_scrollView->SetScrollSizes(w, h);
    }
    if (w < m_clientSize.width() || h < m_clientSize.height())
        ResizeParentToFit(true);
}

int GrafUtil::SetZoom(double z, int keepX, int keepY)
{
    // A handler that zooms again during a zoom gets 0, the same answer as for a refused or
    // unchanged zoom.
    if (s_zooming)
        return 0;
    FlagGuard guard(s_zooming);

    if (!(z >= 0.1)) // NaN clamps too
        z = 0.1;
    if (z > 10.0)
        z = 10.0;

    // A maximized parent is not shrunk around the sheet, so zooming out is refused once the sheet
    // would no longer fill the client area. With extent 2000, client width 1600 and a 17-pixel
    // bar, zoom 0.7 gives 1417 and is refused.
    if (m_view && m_view->IsParentMaximized() && z < m_zoom) {
        int w = RoundToInt(z * m_sheetExtent.width());
        int h = RoundToInt(z * m_sheetExtent.height());
        int vsb = m_scrollView ? m_scrollView->VScrollBarWidth() : 0;
        int hsb = m_scrollView ? m_scrollView->HScrollBarHeight() : 0;
        if (w + vsb < m_clientSize.width() || h + hsb < m_clientSize.height())
            return 0;
    }
    if (z == m_zoom)
        return 0;

    // The kept point must be converted with the old scale and scroll offset, before either
    // changes; two negative coordinates mean that no point is kept.
    bool keep = m_scrollView && (keepX >= 0 || keepY >= 0);
    DPoint kept;
    if (keep)
        kept = DeviceToLogical(keepX, keepY, true);

    // The scale comes from the zoom, and the scroll range must be the new one before the view is
    // scrolled below.
    m_zoom = z;
    UpdateScale();
    UpdateScrollSizes();

    if (keep) {
        // The kept point moves to the middle of the client area rather than staying under the
        // pointer: at pixel 1500 with a client width of 800, the view scrolls to 1100.
        POINT p = LogicalToDevice(kept, false);
        ScrollToPosition(POINT{std::max(0, p.x - RoundToInt(m_clientSize.width() * 0.5)),
                               std::max(0, p.y - RoundToInt(m_clientSize.height() * 0.5))});
    }
    if (!m_fitting && m_view)
        m_view->Invalidate(true);
    return 1;
}

void GrafUtil::ZoomToFit(bool shrinkOnly)
{
    if (m_fitting)
        return;
    m_fitting = true;
    // The larger ratio makes the sheet cover the client area both ways: 1000 x 900 over 2000 x
    // 1500 gives 0.5 and 0.6, so 0.6 and a 1200 x 900 sheet.
    double z = std::max(double(m_clientSize.width()) / m_sheetExtent.width(),
                        double(m_clientSize.height()) / m_sheetExtent.height());
    SetZoom(z, -1, -1);
    ResizeParentToFit(shrinkOnly);
    m_fitting = false;
}

void GrafUtil::ZoomToRect(RECT* rp)
{
    if (!rp)
        return;
    // Ordering and clamping work on a copy; the caller's rectangle stays as it was.
    RECT r = *rp;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    r.left = std::clamp(r.left, 0, std::max(0, m_clientSize.width()));
    r.right = std::clamp(r.right, 0, std::max(0, m_clientSize.width()));
    r.top = std::clamp(r.top, 0, std::max(0, m_clientSize.height()));
    r.bottom = std::clamp(r.bottom, 0, std::max(0, m_clientSize.height()));
    int rw = r.right - r.left, rh = r.bottom - r.top;
    if (rw <= 0 || rh <= 0)
        return; // nothing to zoom to
    double z = std::min(double(m_scrollSize.width()) / rw, double(m_scrollSize.height()) / rh);
    // The middle of the rectangle is passed as the kept point, which SetZoom centres.
    SetZoom(z, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void GrafUtil::OnSize(unsigned type, int cx, int cy)
{
    if (!m_scrollView || s_sizing)
        return;
    FlagGuard guard(s_sizing);
    // A window that outgrows the scroll area raises the zoom until the sheet covers it: 2400 x
    // 1500 over 2000 x 1500 gives 1.2.
    if (!m_printing && (cx > m_scrollSize.width() || cy > m_scrollSize.height()))
        SetZoom(std::max(double(cx) / m_sheetExtent.width(), double(cy) / m_sheetExtent.height()), -1, -1);
    m_scrollView->HandleSize(int(type), cx, cy);
    // Read back only after the scroll view has handled the size, so the SetZoom above still works
    // with the previous client size.
    m_clientSize = m_view ? m_view->ClientSize() : QSize(cx, cy);
    m_clipRect = RECT{0, 0, m_clientSize.width(), m_clientSize.height()};
}

void GrafUtil::ResizeParentToFit(bool shrinkOnly)
{
    // fitting the frame to the scroll area, and keeping it on the screen, is the scroll view's part
    if (m_scrollView)
        m_scrollView->ResizeParentToFit(shrinkOnly);
}

// ---- printing geometry

int GrafUtil::BeginPrinting(CDC*)
{
    EnsureBackBuffer();
    // Saved for EndPrinting, before anything below changes them. The scroll position must be read
    // while m_printing is still false, or the stored origin would be saved instead.
    m_savedZoom = m_zoom;
    m_savedScroll = GetScrollPosition();
    m_savedClientSize = m_clientSize;

    const int bw = m_backBuffer ? m_backBuffer->image.width() : m_clientSize.width();
    const int bh = m_backBuffer ? m_backBuffer->image.height() : m_clientSize.height();
    // The visible area at zoom 1, whose proportions the bitmap area keeps. A 1000 x 500 client on
    // a 2000 x 1500 bitmap prints as 2000 x 1000 at twice the zoom; a 1000 x 1000 client would
    // need 2000 rows, so the height limits it to 1500 x 1500.
    const double vw = m_clientSize.width() / m_zoom;
    const double vh = m_clientSize.height() / m_zoom;
    if (vw > 0 && vh > 0) {
        int cw = bw;
        int ch = vemo::truncToInt32(bw * vh / vw);
        if (ch > bh) {
            ch = bh;
            cw = vemo::truncToInt32(bh * vw / vh);
        }
        m_clientSize = QSize(cw, ch);
        // Divides by the saved width because m_clientSize already holds the print size.
        m_zoom = m_zoom * cw / m_savedClientSize.width();
    } else {
        m_clientSize = QSize(bw, bh); // an empty window prints the bitmap at the current zoom
    }
    // the visible area's offset at the new zoom
    m_storedOrigin = POINT{vemo::truncToInt32(m_savedScroll.x * m_zoom / m_savedZoom),
                           vemo::truncToInt32(m_savedScroll.y * m_zoom / m_savedZoom)};
    UpdateScale();
    m_printing = true;
    if (m_backBuffer) {
        m_printDC = std::make_unique<CDC>(&m_backBuffer->image, false);
        SetTargetDC(m_printDC.get());
    }
    return 1;
}

int GrafUtil::BeginPrintingSheet(CDC* dc)
{
    BeginPrinting(dc);
    if (!m_backBuffer || m_sheetExtent.isEmpty())
        return 1;
    // The smaller ratio fits the whole sheet on the bitmap, replacing the visible-area zoom set by
    // BeginPrinting: 2000 x 1500 on 2560 x 1920 gives 1.28.
    const double z = std::min(double(m_backBuffer->image.width()) / m_sheetExtent.width(),
                              double(m_backBuffer->image.height()) / m_sheetExtent.height());
    m_zoom = z;
    m_clientSize =
        QSize(vemo::truncToInt32(m_sheetExtent.width() * z), vemo::truncToInt32(m_sheetExtent.height() * z));
    m_storedOrigin = POINT{0, 0};
    UpdateScale();
    return 1;
}

int GrafUtil::EndPrinting()
{
    if (m_printDC) {
        // The target is popped before the DC is deleted, or m_targetDC would point at a dead
        // object.
        SetTargetDC(nullptr);
        m_printDC.reset();
    }
    m_clientSize = m_savedClientSize;
    // Must be cleared before ScrollToPosition, which does not move the view while printing.
    m_printing = false;
    m_aspectRatio = double(m_sheetExtent.height()) / m_sheetExtent.width();
    ScrollToPosition(m_savedScroll);
    if (SetZoom(m_savedZoom, -1, -1) == 0 && m_zoom != m_savedZoom) {
        m_zoom = m_savedZoom; // a refused or re-entrant zoom must not leave the print zoom behind
        UpdateScale();
    }
    m_storedOrigin = POINT{0, 0};
    return 0;
}

// ---- target DC

bool GrafUtil::SetPaperColours(bool on)
{
    // This is the printing flag itself, so while it is on, scrolling is also idle and
    // GetScrollPosition returns the stored origin. Pass the returned value back to restore the
    // former state.
    const bool was = m_printing;
    m_printing = on;
    return was;
}

void GrafUtil::SetTargetDC(CDC* dc)
{
    if (dc) {
        m_targetGiven = true;
        // Targets nest: each non-null call saves the current target, even a null one, and each
        // null call restores the last saved, so the calls must pair up.
        m_dcStack.push_back(m_targetDC);
        m_targetDC = dc;
    } else {
        if (!m_dcStack.empty()) {
            m_targetDC = m_dcStack.back();
            m_dcStack.pop_back();
        } else {
            m_targetDC = nullptr;
        }
        // given exactly when the restored target exists
        m_targetGiven = m_targetDC != nullptr;
    }
}

bool GrafUtil::EnsureBackBuffer()
{
    if (!m_backBuffer) {
        // Made at most once per object and then kept; a bitmap prepared in the background is
        // preferred to making one here.
        const QSize size = backBufferSize();
        m_backBuffer = takePreparedBackBuffer(size);
        if (!m_backBuffer)
            m_backBuffer = CreateDibSection(size.width(), size.height(), 32);
    }
    return m_backBuffer != nullptr;
}

void GrafUtil::PrepareBackBuffer()
{
    PreparedBackBuffer& p = preparedBackBuffer();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.made.valid())
        return;
    // The screen is queried here, on the calling thread; the worker gets only copies of the
    // numbers.
    const QSize size = backBufferSize();
    // Only the rows a screen's height can show are touched in advance, never more than the bitmap
    // has.
    const int rows = std::clamp(screenSize().height(), 0, size.height());
    p.made = std::async(std::launch::async, [size, rows] {
        std::unique_ptr<DibSection> dib = CreateDibSectionQuietly(size.width(), size.height(), 32);
        if (dib) {
            // The bitmap starts zeroed: writing a zero to each page changes nothing but maps it.
            auto* bits = reinterpret_cast<volatile unsigned char*>(dib->image.bits());
            const size_t bytes = size_t(dib->image.bytesPerLine()) * size_t(rows);
            for (size_t i = 0; i < bytes; i += kPageBytes)
                bits[i] = 0;
        }
        return dib;
    });
}

void GrafUtil::DiscardPreparedBackBuffer()
{
    PreparedBackBuffer& p = preparedBackBuffer();
    std::lock_guard<std::mutex> hold(p.lock);
    // Waits for the worker to finish, then frees its bitmap; PrepareBackBuffer may start another
    // afterwards.
    if (p.made.valid())
        p.made.get();
}
