// Device contexts of the drawing utility.
#include "foundation/GrafUtilDC.h"

#include <algorithm>

#include "foundation/DibUtil.h"
#include "foundation/GrafUtil.h"

// Wraps a QPainter, owned or borrowed, as a device context with window and viewport origins, and
// builds two scoped contexts on it that redirect a GrafUtil's drawing. CMemDC collects drawing in
// a bitmap and copies it to the target in its destructor; for a printing target with a GrafUtil,
// the sheet goes through the back buffer instead, between BeginPrinting and EndPrinting. CGuDC
// makes a bitmap the GrafUtil's whole sheet, or merely points it at an existing DC. Both clear the
// GrafUtil's target when they go, so their lifetimes must not overlap on one GrafUtil.
CDC::CDC(QPaintDevice* device, bool printing)
{
    open(device, printing);
}

CDC::CDC(QPainter* painter, bool printing)
{
    borrow(painter, printing);
}

CDC::~CDC()
{
    close();
}

// With a null device or a failed begin() no painter is set, and the origin and fill calls then
// draw nothing.
void CDC::open(QPaintDevice* device, bool printing)
{
    m_printing = printing;
    if (!device)
        return;
    m_own = std::make_unique<QPainter>();
    if (!m_own->begin(device)) {
        m_own.reset();
        return;
    }
    m_painter = m_own.get();
    m_base = m_painter->worldTransform();
}

void CDC::borrow(QPainter* painter, bool printing)
{
    m_printing = printing;
    m_painter = painter;
    if (m_painter)
        m_base = m_painter->worldTransform();
}

// An owned painter is ended; a borrowed one stays active and gets back the transform it had when
// borrowed.
void CDC::close()
{
    if (m_own) {
        m_own->end();
        m_own.reset();
    } else if (m_painter) {
        m_painter->setWorldTransform(m_base);
    }
    m_painter = nullptr;
}

// Rebuilds the transform from m_base each time, so repeated origin changes don't accumulate. With
// window origin (10, 20) and viewport origin (0, 0), logical (10, 20) lands where m_base puts (0,
// 0).
void CDC::applyOrigins()
{
    if (m_painter)
        m_painter->setWorldTransform(
            QTransform::fromTranslate(m_viewportOrg.x - m_windowOrg.x, m_viewportOrg.y - m_windowOrg.y) *
            m_base);
}

POINT CDC::SetWindowOrg(int x, int y)
{
    POINT old = m_windowOrg;
    m_windowOrg = POINT{x, y};
    applyOrigins();
    return old;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    POINT old = m_viewportOrg;
    m_viewportOrg = POINT{x, y};
    applyOrigins();
    return old;
}

// The whole device in logical coordinates, not the painter's clip region: a 200x100 device with
// window origin (10, 20) gives (10, 20, 210, 120).
RECT CDC::GetClipBox() const
{
    QPaintDevice* d = m_painter ? m_painter->device() : nullptr;
    if (!d)
        return RECT{};
    const int dx = m_windowOrg.x - m_viewportOrg.x, dy = m_windowOrg.y - m_viewportOrg.y;
    return RECT{dx, dy, dx + d->width(), dy + d->height()};
}

void fillWithBackground(CDC* dc, const RECT& r, COLORREF color)
{
    QPainter* p = dc ? dc->Painter() : nullptr;
    if (!p)
        return;
    QPainter::CompositionMode old = p->compositionMode();
    // Source mode replaces the pixels whatever composition mode the last primitive left on the
    // painter.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), gdi::toQColor(color));
    p->setCompositionMode(old);
}

// ---- memory DC

CMemDC::CMemDC(CDC* target, GrafUtil* util, const RECT* area) : m_target(target), m_util(util)
{
    m_utilMode = util != nullptr;
    m_areaArgument = area != nullptr;
    if (util) {
        // Must come before GetBackBuffer, which returns null while no buffer exists; setUp then
        // falls back to a bitmap of its own.
        util->EnsureBackBuffer();
        m_drawingBitmap = util->GetBackBuffer();
        m_bitmapGiven = true;
        m_background = util->GetBackgroundColor();
        m_area = area ? *area : RECT{0, 0, util->GetClientSize().width(), util->GetClientSize().height()};
        m_areaGiven = true;
    }
    setUp();
}

CMemDC::CMemDC(CDC* target, COLORREF background, QImage* bitmap, const RECT* area)
    : m_drawingBitmap(bitmap), m_target(target), m_bitmapGiven(bitmap != nullptr), m_background(background)
{
    m_areaGiven = area != nullptr;
    if (area)
        m_area = *area;
    setUp();
}

void CMemDC::setUp()
{
    m_passThrough = m_target && m_target->IsPrinting();
    if (m_passThrough) {
        if (m_util) {
            m_util->BeginPrinting(m_target);
        } else if (m_target) {
            borrow(m_target->Painter(), true);
            if (!m_areaGiven)
                m_area = m_target->GetClipBox();
            fillWithBackground(this, m_area, m_background);
        }
        return;
    }
    if (!m_areaGiven)
        m_area = m_target ? m_target->GetClipBox() : RECT{};
    const int w = std::max(0, m_area.right - m_area.left), h = std::max(0, m_area.bottom - m_area.top);
    if (!m_bitmapGiven || !m_drawingBitmap) {
        // An empty area still gets a 1x1 bitmap, because a painter can't begin on a null image.
        m_ownBitmap = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
        m_drawingBitmap = &m_ownBitmap;
    }
    // Has to precede SetWindowOrg, which changes no transform until there is a painter.
    open(m_drawingBitmap, false);
    if (m_util) {
        m_util->SetTargetDC(this);
        if (m_target)
            m_target->SetViewportOrg(0, 0); // the GrafUtil applies the scroll offset itself
    }
    // Callers keep using the target's coordinates: for area (40, 30, 140, 80), point (40, 30)
    // falls on bitmap pixel (0, 0).
    SetWindowOrg(m_area.left, m_area.top);
    fillWithBackground(this, m_area, m_background);
}

CMemDC::~CMemDC()
{
    if (m_passThrough) {
        if (m_util) {
            // the visible sheet, drawn into the off-screen bitmap, goes onto the page
            QImage* bb = m_util->GetBackBuffer();
            QPainter* tp = m_target ? m_target->Painter() : nullptr;
            if (bb && tp) {
                const QSize c = m_util->GetClientSize();
                RECT a = m_areaArgument ? m_area : m_target->GetClipBox();
                tp->drawImage(QRect(a.left, a.top, a.right - a.left, a.bottom - a.top), *bb,
                              QRect(0, 0, c.width(), c.height()));
            }
            m_util->EndPrinting();
        }
        // Drops the page's painter, so that the close() in the base destructor leaves its
        // transform alone.
        borrow(nullptr, true);
        return;
    }
    if (m_util)
        m_util->SetTargetDC(nullptr);
    // Ends painting before the bitmap is read, and before m_ownBitmap is destroyed, which happens
    // ahead of the base destructor.
    close();
    if (m_target && m_target->Painter() && m_drawingBitmap) {
        const int w = m_area.right - m_area.left, h = m_area.bottom - m_area.top;
        QPainter* tp = m_target->Painter();
        QPainter::CompositionMode old = tp->compositionMode();
        tp->setCompositionMode(QPainter::CompositionMode_Source);
        tp->drawImage(QRect(m_area.left, m_area.top, w, h), *m_drawingBitmap, QRect(0, 0, w, h));
        tp->setCompositionMode(old);
    }
}

// ---- bitmap DC of a GrafUtil

CGuDC::CGuDC(GrafUtil* util, QImage* bitmap) : m_util(util)
{
    tieToBitmap(bitmap);
}

CGuDC::CGuDC(GrafUtil* util, DibSection* bitmap) : m_util(util)
{
    tieToBitmap(bitmap ? &bitmap->image : nullptr);
}

// Only redirects the GrafUtil: dc stays open and the sheet size and zoom are untouched.
CGuDC::CGuDC(CDC* dc, GrafUtil* util) : m_wrapped(dc), m_util(util)
{
    if (m_util && dc) {
        m_util->SetTargetDC(dc);
        m_tied = true;
    }
}

CGuDC::CGuDC(QImage* bitmap)
{
    if (bitmap) {
        open(bitmap, false);
        m_ownDC = true;
    }
}

CGuDC::CGuDC(DibSection* bitmap) : CGuDC(bitmap ? &bitmap->image : nullptr) {}

// Rejecting a null image also keeps the aspect division from a zero width. A 200x100 bitmap gives
// aspect 0.5.
void CGuDC::tieToBitmap(QImage* bitmap)
{
    if (!m_util || !bitmap || bitmap->isNull())
        return;
    m_savedClient = m_util->m_clientSize;
    m_savedExtent = m_util->m_sheetExtent;
    m_savedZoom = m_util->m_zoom;
    m_util->m_sheetExtent = bitmap->size();
    m_util->m_clientSize = bitmap->size();
    m_util->m_aspectRatio = double(bitmap->height()) / bitmap->width();
    m_util->m_zoom = 1.0;
    // The scale is refreshed only after extent, client size, aspect and zoom are all set; the
    // destructor keeps the same order.
    m_util->UpdateScale();
    open(bitmap, false);
    m_ownDC = true;
    m_util->SetTargetDC(this);
    m_tied = true;
}

CGuDC::~CGuDC()
{
    if (m_tied)
        m_util->SetTargetDC(nullptr);
    if (m_ownDC) {
        close();
        if (m_tied) {
            m_util->m_clientSize = m_savedClient;
            m_util->m_sheetExtent = m_savedExtent;
            m_util->m_aspectRatio = double(m_savedExtent.height()) / m_savedExtent.width();
            m_util->m_zoom = m_savedZoom;
            m_util->UpdateScale();
        }
    }
}
