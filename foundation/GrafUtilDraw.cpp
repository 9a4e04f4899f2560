// Drawing state and primitives of the drawing utility.
#include <QCursor>
#include <QFontMetrics>
#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "foundation/DibUtil.h"
#include "foundation/GrafUtil.h"
#include "foundation/StrokeFont.h"
#include "foundation/core/MissingHook.h"
#include "platform/Cp1252.h"

namespace {

// Holds the pen, brush, font and drawing modes of a GrafUtil and draws lines, shapes, bitmaps and
// text with them. The setters store a description and rebuild the matching Qt object; BeginDraw
// picks the target DC, saves its painter's state and loads these objects, and EndDraw puts state
// back. Primitives convert logical to device coordinates, draw between such a pair and return the
// device rectangle concerned. When the target is the window itself, the drawn areas are gathered
// and invalidated as the outermost pair closes. Bitmap calls may also run without a pair, on a
// target DC that was given beforehand.
QPainter::CompositionMode compositionForDrawMode(int mode)
{
    using C = QPainter::CompositionMode;
    switch (mode) {
    case gdi::R2_BLACK:
        return C::RasterOp_ClearDestination;
    // Qt names the modes by their expanded form: not (pen or destination) equals (not pen) and
    // (not destination). R2_NOTMASKPEN below turns into an "or" of the two inverses in the same
    // way.
    case gdi::R2_NOTMERGEPEN:
        return C::RasterOp_NotSourceAndNotDestination;
    case gdi::R2_MASKNOTPEN:
        return C::RasterOp_NotSourceAndDestination;
    case gdi::R2_NOTCOPYPEN:
        return C::RasterOp_NotSource;
    case gdi::R2_MASKPENNOT:
        return C::RasterOp_SourceAndNotDestination;
    case gdi::R2_NOT:
        return C::RasterOp_NotDestination;
    case gdi::R2_XORPEN:
        return C::RasterOp_SourceXorDestination;
    case gdi::R2_NOTMASKPEN:
        return C::RasterOp_NotSourceOrNotDestination;
    case gdi::R2_MASKPEN:
        return C::RasterOp_SourceAndDestination;
    case gdi::R2_NOTXORPEN:
        return C::RasterOp_NotSourceXorDestination;
    case gdi::R2_NOP:
        return C::CompositionMode_Destination;
    case gdi::R2_MERGENOTPEN:
        return C::RasterOp_NotSourceOrDestination;
    case gdi::R2_MERGEPENNOT:
        return C::RasterOp_SourceOrNotDestination;
    case gdi::R2_MERGEPEN:
        return C::RasterOp_SourceOrDestination;
    case gdi::R2_WHITE:
        return C::RasterOp_SetDestination;
    default:
        return C::CompositionMode_SourceOver;
    }
}

// The counterpart of compositionForDrawMode for bitmaps, which are drawn by raster operation
// instead of draw mode. SRCCOPY has no case of its own and takes the default, as does any code not
// listed, so an unknown operation draws the bitmap plainly.
QPainter::CompositionMode compositionForRasterOp(std::uint32_t rop)
{
    using C = QPainter::CompositionMode;
    switch (rop) {
    case gdi::SRCPAINT:
        return C::RasterOp_SourceOrDestination;
    case gdi::SRCAND:
        return C::RasterOp_SourceAndDestination;
    case gdi::SRCINVERT:
        return C::RasterOp_SourceXorDestination;
    case gdi::SRCERASE:
        return C::RasterOp_SourceAndNotDestination;
    case gdi::NOTSRCCOPY:
        return C::RasterOp_NotSource;
    case gdi::NOTSRCERASE:
        return C::RasterOp_NotSourceAndNotDestination;
    case gdi::MERGEPAINT:
        return C::RasterOp_NotSourceOrDestination;
    case gdi::DSTINVERT:
        return C::RasterOp_NotDestination;
    case gdi::BLACKNESS:
        return C::RasterOp_ClearDestination;
    case gdi::WHITENESS:
        return C::RasterOp_SetDestination;
    default:
        return C::CompositionMode_SourceOver;
    }
}

// Lets SetDrawMode keep bitmaps in step with lines and shapes. Modes without a case here, such as
// R2_MASKNOTPEN, R2_NOTXORPEN or R2_MERGEPENNOT, give SRCCOPY, so under them a bitmap is copied
// plainly while pen drawing still uses the real mode.
std::uint32_t rasterOpForDrawMode(int mode)
{
    switch (mode) {
    case gdi::R2_BLACK:
        return gdi::BLACKNESS;
    case gdi::R2_NOTMERGEPEN:
        return gdi::NOTSRCERASE;
    case gdi::R2_NOTCOPYPEN:
        return gdi::NOTSRCCOPY;
    case gdi::R2_MASKPENNOT:
        return gdi::SRCERASE;
    case gdi::R2_NOT:
        return gdi::DSTINVERT;
    case gdi::R2_XORPEN:
        return gdi::SRCINVERT;
    case gdi::R2_MASKPEN:
        return gdi::SRCAND;
    case gdi::R2_MERGENOTPEN:
        return gdi::MERGEPAINT;
    case gdi::R2_MERGEPEN:
        return gdi::SRCPAINT;
    case gdi::R2_WHITE:
        return gdi::WHITENESS;
    default:
        return gdi::SRCCOPY;
    }
}

// Orders the corners so that left <= right and top <= bottom, whichever way the caller dragged or
// computed them: (20, 5, 10, 15) becomes (10, 5, 20, 15). The pen allowance and the band widths
// computed later depend on this order.
RECT normalized(int l, int t, int r, int b)
{
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Black pixels become transparent. Every alpha is 0 or 255, so the premultiplied form has the same
// values and draws without a conversion.
QImage blackTransparent(const QImage& src)
{
    // The test looks at the colour bits alone, so only exact black is dropped: 0xFF000000 becomes
    // 0, while 0xFF010101 stays opaque. Writing through scanLine detaches the copy, so the
    // caller's image keeps its pixels even if it already has this format.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = (line[x] & 0xFFFFFF) ? (line[x] | 0xFF000000u) : 0u;
    }
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// Limits for the store in maskedCopy: at most 32 images of at most 65536 pixels each. A 300 x 200
// copy (60000 pixels) is kept, a 300 x 300 one (90000) is not.
constexpr std::size_t kMaskedBitmaps = 32;
constexpr qint64 kMaskedPixels = 256 * 256;

} // namespace

// ---- drawing state

LogPen GrafUtil::SetLogPen(LogPen pen)
{
    // On paper the screen colours are swapped: black becomes white, and white or 0xFFFF (yellow,
    // since a COLORREF has red in its low byte) becomes black. This runs before the comparison
    // below, so m_logPen holds the colour really drawn with.
    if (m_printing) {
        if (pen.color == 0)
            pen.color = 0xFFFFFF;
        else if (pen.color == 0xFFFF || pen.color == 0xFFFFFF)
            pen.color = 0;
    }
    LogPen old = m_logPen;
    if (pen == m_logPen)
        return pen;
    // The setters change just the stored objects. A painter already in use gets the new pen at the
    // next outermost BeginDraw, so a pen should be set before the pair is opened.
    m_logPen = pen;
    makePen();
    return old;
}

// Builds a whole new description, so fields not named here fall back to the LogPen defaults
// instead of carrying over from the current pen. The width goes into x, the one component makePen
// and the rectangle arithmetic read.
LogPen GrafUtil::SetPen(COLORREF color, int width, int style)
{
    LogPen p;
    p.style = style;
    p.width = POINT{width, 0};
    p.color = color;
    return SetLogPen(p);
}

// Works like SetLogPen, but while printing only black is replaced, by white; other brush colours
// reach the paper unchanged. An equal brush returns early and costs no new Qt object.
LogBrush GrafUtil::SetLogBrush(LogBrush brush)
{
    if (m_printing && brush.color == 0)
        brush.color = 0xFFFFFF;
    LogBrush old = m_logBrush;
    if (brush == m_logBrush)
        return brush;
    m_logBrush = brush;
    makeBrush();
    return old;
}

LogBrush GrafUtil::SetBrushColor(COLORREF color)
{
    LogBrush b;
    b.style = gdi::BS_SOLID;
    b.color = color;
    b.hatch = 0;
    return SetLogBrush(b);
}

// An unchanged font must return early: makeFont drops the current metrics table, and the text
// calls come through here for each string they draw.
LogFont GrafUtil::SetLogFont(const LogFont& font)
{
    LogFont old = m_logFont;
    if (font == m_logFont)
        return old;
    m_logFont = font;
    makeFont();
    return old;
}

// Starts from a default LogFont and sets just the given fields. A null face leaves the default
// face name in place.
LogFont GrafUtil::SetFontByFace(unsigned char charSet, unsigned char pitchAndFamily, const char* face,
                                int height)
{
    LogFont lf;
    lf.height = height;
    lf.weight = gdi::FW_NORMAL;
    lf.charSet = charSet;
    lf.pitchAndFamily = pitchAndFamily;
    if (face) {
        // strncpy writes no terminator when the name fills all 31 characters, so the last byte is
        // set by hand; longer names are cut.
        std::strncpy(lf.faceName, face, 31);
        lf.faceName[31] = 0;
    }
    return SetLogFont(lf);
}

// Rebuilds m_pen from m_logPen. It must run after each change of m_logPen, because drawing takes
// the colour and style from m_pen but the width for rectangle arithmetic from m_logPen.
void GrafUtil::makePen()
{
    ++m_objectsMade;
    const int w = m_logPen.width.x;
    if (m_logPen.style == gdi::PS_NULL) {
        m_pen = QPen(Qt::NoPen);
        return;
    }
    QPen pen(gdi::toQColor(m_logPen.color));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any painter transform.
    // DrawStrokeText relies on this value to tell thin lines from wide ones.
    pen.setWidth(w <= 1 ? 0 : w);
    switch (m_logPen.style) {
    case gdi::PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case gdi::PS_DOT:
        pen.setStyle(Qt::DotLine);
        break;
    case gdi::PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    case gdi::PS_DASHDOTDOT:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // thin lines leave out their last pixel, as the platform's lines do; wide ones have round ends
    pen.setCapStyle(w <= 1 ? Qt::FlatCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_pen = pen;
}

// Rebuilds m_brush from m_logBrush. A hatch index outside 0 to 5 falls back to horizontal lines,
// which keeps the table lookup in range; a style other than null or hatched gives a solid brush.
void GrafUtil::makeBrush()
{
    ++m_objectsMade;
    const QColor c = gdi::toQColor(m_logBrush.color);
    switch (m_logBrush.style) {
    case gdi::BS_NULL:
        m_brush = QBrush(Qt::NoBrush);
        break;
    case gdi::BS_HATCHED: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        int h = m_logBrush.hatch;
        m_brush = QBrush(c, (h >= 0 && h < 6) ? hatches[h] : Qt::HorPattern);
        break;
    }
    default:
        m_brush = QBrush(c, Qt::SolidPattern);
        break;
    }
}

void GrafUtil::makeFont()
{
    ++m_objectsMade;
    const LogFont& lf = m_logFont;
    QFont f(QString::fromLatin1(lf.faceName));
    // The high four bits carry the font family and the low ones the pitch, so 34 (0x22) is masked
    // to 32 and asks for a sans serif face. The hint matters just when the named face is not
    // available.
    switch (lf.pitchAndFamily & 0xF0) {
    case 16:
        f.setStyleHint(QFont::Serif);
        break;
    case 32:
        f.setStyleHint(QFont::SansSerif);
        break;
    case 48:
        f.setStyleHint(QFont::TypeWriter);
        break;
    case 64:
        f.setStyleHint(QFont::Cursive);
        break;
    case 80:
        f.setStyleHint(QFont::Decorative);
        break;
    default:
        break;
    }
    // negative heights are character heights, positive ones cell heights
    int px = lf.height < 0 ? -lf.height
                           : (lf.height > 0 ? std::max(1, RoundToInt(lf.height * 0.8)) : -m_baseFontHeight);
    // Worked sizes: height -12 gives 12 pixels, height 20 gives 16 (20 * 0.8), and height 0 takes
    // the negated base height, so a base of -14 gives 14. The lower bound of 1 is needed because
    // setPixelSize does not accept zero or less.
    f.setPixelSize(std::max(1, px));
    // Weight 0 means "no preference" in a LogFont and is drawn as 400, the normal weight. The
    // clamp keeps other values in the range QFont accepts.
    f.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    m_font = f;
    // The table belongs to the previous font. Clearing the pointer makes measureText look up the
    // right one; tables of earlier fonts stay in m_textMetrics and are found again when that font
    // returns.
    m_fontMetrics = nullptr;
}

// Compares each field that can alter a text's size, plus the base height, which decides the pixel
// size when the font height is 0, and the resolution. The name comparison stops at the terminator,
// so leftover bytes behind it do not matter.
bool GrafUtil::MetricsKey::operator==(const MetricsKey& o) const
{
    const LogFont& a = font;
    const LogFont& b = o.font;
    return baseHeight == o.baseHeight && dpi == o.dpi && a.height == b.height && a.width == b.width &&
           a.escapement == b.escapement && a.orientation == b.orientation && a.weight == b.weight &&
           a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut &&
           a.charSet == b.charSet && a.outPrecision == b.outPrecision && a.clipPrecision == b.clipPrecision &&
           a.quality == b.quality && a.pitchAndFamily == b.pitchAndFamily &&
           std::strncmp(a.faceName, b.faceName, sizeof a.faceName) == 0;
}

// Hashes a selection of the compared fields. That is allowed, since equal keys still give equal
// hashes, and fonts differing just in a left-out field merely collide. The name is hashed up to
// its terminator, in step with operator==; adding a field here requires it there too.
size_t GrafUtil::MetricsKeyHash::operator()(const MetricsKey& k) const
{
    size_t h = std::hash<std::string_view>()(
        std::string_view(k.font.faceName, strnlen(k.font.faceName, sizeof k.font.faceName)));
    for (int v : {k.font.height, k.font.weight, int(k.font.italic), int(k.font.pitchAndFamily), k.baseHeight, k.dpi})
        h = h * 31 + std::hash<int>()(v);
    return h;
}

// Returns the size of a text from a table per font and resolution, measuring on the first request.
// With a painter the measurement uses the painter's own font, so m_font must already be loaded
// there, which BeginDraw does. Without one, m_font is measured directly and filed under resolution
// 0.
GrafUtil::TextMetric GrafUtil::measureText(const QString& text, QPainter* p)
{
    const int dpi = p && p->device() ? p->device()->logicalDpiY() : 0;
    // The selected table is remembered between calls, so a run of texts in one font skips the
    // costly key lookup. It is chosen again after a font change or when the resolution differs, as
    // between screen and printer.
    if (!m_fontMetrics || dpi != m_fontMetricsDpi) {
        m_fontMetrics = &m_textMetrics[MetricsKey{m_logFont, m_baseFontHeight, dpi}];
        m_fontMetricsDpi = dpi;
    }
    if (const auto it = m_fontMetrics->find(text); it != m_fontMetrics->end())
        return it->second;
    // Labels and captions repeat: a table that grows past this is begun again.
    constexpr size_t kMostTexts = 4096;
    if (m_fontMetrics->size() >= kMostTexts)
        m_fontMetrics->clear();
    const QFontMetrics fm = p ? p->fontMetrics() : QFontMetrics(m_font);
    return m_fontMetrics->emplace(text, TextMetric{fm.horizontalAdvance(text), fm.height(), fm.ascent()})
        .first->second;
}

// Tells whether a box in device pixels misses the device altogether. With any transform other than
// identity the box could land elsewhere, so the answer is then false and the caller draws. A
// missing painter also gives false.
bool GrafUtil::offDevice(QPainter* p, const QRect& box)
{
    QPaintDevice* d = p ? p->device() : nullptr;
    return d && p->transform().isIdentity() && !box.intersects(QRect(0, 0, d->width(), d->height()));
}

// Sets the mode for pen drawing and the raster operation for bitmaps together. A separate raster
// operation must therefore be set after the draw mode, or it is overwritten here. While printing
// both are forced to plain copying, whatever was asked for.
int GrafUtil::SetDrawMode(int mode)
{
    int old = m_drawMode;
    if (m_printing) {
        m_drawMode = gdi::R2_COPYPEN;
        m_rasterOp = gdi::SRCCOPY;
    } else {
        m_drawMode = mode;
        m_rasterOp = rasterOpForDrawMode(mode);
    }
    return old;
}

// Changes bitmaps alone; lines and shapes keep the mode of SetDrawMode. The returned value lets a
// caller put the earlier operation back.
std::uint32_t GrafUtil::SetRasterOp(std::uint32_t rop)
{
    std::uint32_t old = m_rasterOp;
    m_rasterOp = m_printing ? gdi::SRCCOPY : rop;
    return old;
}

// Takes effect at the next outermost BeginDraw for the painter, while drawShape reads it at once
// when it decides whether to fill behind a hatch.
int GrafUtil::SetBkMode(int mode)
{
    int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

COLORREF GrafUtil::SetBackgroundColor(COLORREF color)
{
    COLORREF old = m_backgroundColor;
    m_backgroundColor = color;
    return old;
}

// ---- DC of a primitive

QPainter* GrafUtil::painter()
{
    // Null outside a BeginDraw/EndDraw pair, because EndDraw clears m_drawDC, and also inside one
    // when no DC could be had. Primitives therefore test the result before drawing.
    return m_drawDC ? m_drawDC->Painter() : nullptr;
}

QPainter* GrafUtil::callerPainter(const char* call)
{
    // A call that opens no pair of its own draws into the open pair's DC, else into the given target.
    QPainter* p = nullptr;
    // An open pair takes precedence even over a given target. If neither yields a painter, the
    // call is reported by name and null is returned, so callers just skip their drawing.
    if (m_drawDepth > 0)
        p = painter();
    else if ((m_targetGiven || m_printing) && m_targetDC)
        p = m_targetDC->Painter();
    if (!p)
        vemo::missingTarget(call, "no drawing pair open and no target DC given");
    return p;
}

void GrafUtil::BeginDraw()
{
    // nested pairs (the segments of one stroke text) share the outer pair's state
    if (m_drawDepth++ > 0)
        return;
    // Reached by the outermost call alone. The choice is the target DC when printing or when one
    // was given, otherwise the view's window DC, and failing that a DC on the off-screen bitmap.
    m_drawDC = nullptr;
    m_usingWindowDC = false;
    if (m_printing) {
        m_drawDC = m_targetDC;
    } else if (m_targetGiven && m_targetDC) {
        m_drawDC = m_targetDC;
    } else {
        m_usingWindowDC = true;
        m_drawDC = m_view ? m_view->GetWindowDC() : nullptr;
        if (!m_drawDC && EnsureBackBuffer()) {
            // the off-screen bitmap holds what the window shows
            m_windowDC = std::make_unique<CDC>(&m_backBuffer->image, false);
            m_drawDC = m_windowDC.get();
        }
    }
    QPainter* p = painter();
    // The depth is already raised here, so the matching EndDraw is still required when there is no
    // painter.
    if (!p)
        return;
    // The state must be read before the first change below, as EndDraw restores from this one set
    // of fields. There is no stack of saved states; the depth counter keeps inner pairs from
    // overwriting it.
    m_saved.pen = p->pen();
    m_saved.brush = p->brush();
    m_saved.font = p->font();
    m_saved.background = p->background();
    m_saved.bgMode = p->backgroundMode();
    m_saved.composition = p->compositionMode();
    m_saved.clipping = false;
    if (m_printing) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setBackground(QBrush(Qt::white));
    } else {
        // Only drawing straight to a window without a scroll view is clipped to m_clipRect. The
        // flag tells EndDraw to switch clipping off again, so the clip does not stay on a painter
        // that outlives the pair.
        if (m_usingWindowDC && !m_scrollView) {
            m_saved.clipping = true;
            p->setClipRect(QRect(m_clipRect.left, m_clipRect.top, m_clipRect.right - m_clipRect.left,
                                 m_clipRect.bottom - m_clipRect.top));
        }
        p->setCompositionMode(compositionForDrawMode(m_drawMode));
        p->setBackground(QBrush(gdi::toQColor(m_backgroundColor)));
    }
    p->setBackgroundMode(m_bkMode == gdi::TRANSPARENT ? Qt::TransparentMode : Qt::OpaqueMode);
    // only what differs goes into the painter
    if (m_saved.pen != m_pen)
        p->setPen(m_pen);
    if (m_saved.font != m_font)
        p->setFont(m_font);
    if (m_saved.brush != m_brush)
        p->setBrush(m_brush);
}

void GrafUtil::EndDraw()
{
    // Only the call that brings the depth back to 0 restores anything. A surplus call at depth 0
    // is ignored, which keeps the counter from dropping below zero.
    if (m_drawDepth == 0 || --m_drawDepth > 0)
        return;
    QPainter* p = painter();
    if (p) {
        p->setBackgroundMode(m_saved.bgMode);
        p->setCompositionMode(m_saved.composition);
        p->setBackground(m_saved.background);
        // the frame's painter keeps our pen, font and brush selected for the next primitive, which
        // is the costly part to change; a window DC gets them back
        if (m_usingWindowDC) {
            p->setPen(m_saved.pen);
            p->setFont(m_saved.font);
            p->setBrush(m_saved.brush);
        }
        if (m_saved.clipping)
            p->setClipping(false);
    }
    // Comes after the painter's state is restored, because the DC and its painter may cease to
    // exist here. The DC is given up before the view is told to repaint the gathered area.
    if (m_usingWindowDC) {
        if (m_windowDC)
            m_windowDC.reset();
        else if (m_view && m_drawDC)
            m_view->ReleaseWindowDC(m_drawDC);
        if (m_view && m_windowDirtySet)
            m_view->InvalidateRect(m_windowDirty);
    }
    // Cleared on every outermost close, so areas from this pair do not leak into the next one and
    // painter() is null again.
    m_windowDirtySet = false;
    m_usingWindowDC = false;
    m_drawDC = nullptr;
}

// Gathers the bounding box of what was drawn during this pair, for EndDraw to invalidate. Each
// rectangle gets a margin for edge pixels: (10, 10, 20, 20) is noted as (9, 9, 22, 22). For a
// given target or a printer nothing is noted, since no window needs repainting.
void GrafUtil::noteDrawn(const RECT& r)
{
    if (!m_usingWindowDC)
        return;
    RECT g{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
    if (!m_windowDirtySet) {
        m_windowDirty = g;
        m_windowDirtySet = true;
    } else {
        m_windowDirty =
            RECT{std::min(m_windowDirty.left, g.left), std::min(m_windowDirty.top, g.top),
                 std::max(m_windowDirty.right, g.right), std::max(m_windowDirty.bottom, g.bottom)};
    }
}

// ---- lines

RECT GrafUtil::DrawLineDevice(int x1, int y1, int x2, int y2)
{
    // The end point becomes the current position even without a painter, so a chain of LineTo
    // calls keeps its geometry. The returned rectangle includes the pen width.
    BeginDraw();
    if (QPainter* p = painter())
        p->drawLine(x1, y1, x2, y2);
    m_currentPos = POINT{x2, y2};
    RECT r = normalized(x1, y1, x2, y2);
    RECT fill;
    // Mode 2 leaves the fill rectangle untouched, so the uninitialised variable is neither written
    // nor read.
    AdjustRectForPen(r, fill, 2);
    noteDrawn(r);
    EndDraw();
    return r;
}

// Continues from the position left by the last MoveTo, line or stroke text; all of them share
// m_currentPos.
RECT GrafUtil::LineToDevice(int x, int y)
{
    return DrawLineDevice(m_currentPos.x, m_currentPos.y, x, y);
}

void GrafUtil::MoveToDevice(POINT p)
{
    m_currentPos = p;
}

// Returns the device point reached, not a rectangle, so callers can go on computing in pixels.
POINT GrafUtil::LineToLogical(const DPoint& p)
{
    POINT d = LogicalToDevice(p, true);
    LineToDevice(d.x, d.y);
    return d;
}

POINT GrafUtil::MoveToLogical(const DPoint& p)
{
    POINT d = LogicalToDevice(p, true);
    MoveToDevice(d);
    return d;
}

RECT GrafUtil::DrawLineLogical(const DPoint& a, const DPoint& b)
{
    POINT pa = LogicalToDevice(a, true), pb = LogicalToDevice(b, true);
    return DrawLineDevice(pa.x, pa.y, pb.x, pb.y);
}

// The position is converted as a point and isoOffset as a distance (flag false) after the aspect
// correction; the two are added in pixels. The offset thus keeps its proportions when the axes are
// scaled differently.
POINT GrafUtil::LineToLogical(const DPoint& p, const DPoint& isoOffset)
{
    POINT d = LogicalToDevice(p, true);
    POINT o = LogicalToDevice(AdjustForAspect(isoOffset), false);
    LineToDevice(d.x + o.x, d.y + o.y);
    return POINT{d.x + o.x, d.y + o.y};
}

POINT GrafUtil::MoveToLogical(const DPoint& p, const DPoint& isoOffset)
{
    POINT d = LogicalToDevice(p, true);
    POINT o = LogicalToDevice(AdjustForAspect(isoOffset), false);
    POINT r{d.x + o.x, d.y + o.y};
    MoveToDevice(r);
    return r;
}

// ---- shapes

void GrafUtil::AdjustRectForPen(RECT& r, RECT& fill, int mode) const
{
    // Far-off rectangles and wide pens saturate instead of overflowing.
    r = RECT{SaturateDevice(r.left), SaturateDevice(r.top), SaturateDevice(r.right),
             SaturateDevice(r.bottom)};
    // The clamp on the width keeps the sums below within int range, together with the saturated
    // corners. Half of the width goes to each side, and an odd pixel is shared out by the integer
    // divisions.
    const int w = std::clamp(m_logPen.width.x, -kMaxDeviceCoordinate, kMaxDeviceCoordinate);
    // Fill without outline. The fill ends 2 beyond the corner because drawShape takes off 1 and
    // treats the edge as exclusive: 10 to 20 gives 22 - 10 - 1 = 11 pixels, columns 10 to 20. No
    // pen allowance is added to r.
    if (mode == 3) {
        fill = RECT{r.left, r.top, r.right + 2, r.bottom + 2};
        return;
    }
    // Shrinks the fill to the inside of the outline so the two do not overlap. For 10 to 20 and
    // width 3, the fill runs from 12 to 20, which drawShape paints as columns 12 to 18; the bands
    // cover 9 to 11 and 19 to 21.
    if (mode != 2) {
        if (w == 1)
            fill = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        else if (w >= 2 && w <= 5)
            fill = RECT{r.left + (w + 1) / 2, r.top + (w + 1) / 2, r.right - (w - 2) / 2,
                        r.bottom - (w - 2) / 2};
        else
            fill = RECT{r.left + w / 2, r.top + w / 2, r.right - (w - 1) / 2, r.bottom - (w - 1) / 2};
    }
    // Grows r by the part of the pen lying outside the nominal edge, which callers use for the
    // visibility test and the dirty area. With width 4, 10 to 20 becomes 8 to 21.
    r = RECT{r.left - w / 2, r.top - w / 2, r.right + (w - 1) / 2, r.bottom + (w - 1) / 2};
}

// Draws the outline for modes 2 and 4, then the interior for modes 3 and 4. It needs an open pair.
// Argument o is the ordered rectangle without pen allowance, f the interior from AdjustRectForPen;
// passing the grown rectangle as o would count the pen twice.
void GrafUtil::drawShape(bool ellipse, const RECT& o, const RECT& f, int mode)
{
    QPainter* p = painter();
    if (!p)
        return;
    if (mode == 2 || mode == 4) {
        // outline of the platform's rectangle (o.left, o.top, o.right + 1, o.bottom + 1)
        const int w = std::max(1, m_logPen.width.x);
        const bool solid = m_logPen.style == gdi::PS_SOLID || m_logPen.style == gdi::PS_INSIDEFRAME;
        if (m_logPen.style == gdi::PS_NULL) {
        } else if (!ellipse && solid) {
            // exact bands, none painted twice so that inverting modes stay reversible
            const int l = o.left - w / 2, t = o.top - w / 2;
            const int r = o.right + (w - 1) / 2 + 1, b = o.bottom + (w - 1) / 2 + 1; // exclusive
            const QBrush pb(m_pen.color());
            // When opposite bands would meet or overlap, the whole area is one block. Otherwise
            // the top and bottom bands take the corners and the side bands are shortened by w at
            // each end, so an XOR mode touches each pixel once.
            if (r - l <= 2 * w || b - t <= 2 * w) {
                p->fillRect(QRect(l, t, r - l, b - t), pb);
            } else {
                p->fillRect(QRect(l, t, r - l, w), pb);
                p->fillRect(QRect(l, b - w, r - l, w), pb);
                p->fillRect(QRect(l, t + w, w, b - t - 2 * w), pb);
                p->fillRect(QRect(r - w, t + w, w, b - t - 2 * w), pb);
            }
        } else {
            // Ellipses and dashed rectangles go through Qt's own outline. The brush is taken away
            // so that the interior stays unpainted, then m_brush is put back for the fill step and
            // later primitives.
            p->setBrush(Qt::NoBrush);
            if (ellipse)
                p->drawEllipse(QRect(o.left, o.top, o.right - o.left, o.bottom - o.top));
            else
                p->drawRect(QRect(o.left, o.top, o.right - o.left, o.bottom - o.top));
            p->setBrush(m_brush);
        }
    }
    if ((mode == 3 || mode == 4) && m_logBrush.style != gdi::BS_NULL) {
        // the platform fills (f.left, f.top) up to but not including (f.right - 1, f.bottom - 1)
        const int fw = f.right - f.left - 1, fh = f.bottom - f.top - 1;
        if (fw > 0 && fh > 0) {
            if (ellipse) {
                // Without this the pen would draw a second outline around the interior. m_pen is
                // put back at once because later primitives in the same pair expect it.
                p->setPen(Qt::NoPen);
                p->drawEllipse(QRectF(f.left, f.top, fw, fh));
                p->setPen(m_pen);
            } else {
                // A hatch pattern paints just its lines, so in opaque mode the gaps must first be
                // filled with the background colour that BeginDraw loaded.
                if (m_logBrush.style == gdi::BS_HATCHED && m_bkMode == gdi::OPAQUE)
                    p->fillRect(QRect(f.left, f.top, fw, fh), p->background());
                p->fillRect(QRect(f.left, f.top, fw, fh), m_brush);
            }
        }
    }
}

// Normalises the corners, works out outline and fill, and draws if the mode is 2 (outline), 3
// (fill) or 4 (both) and the grown rectangle is visible or m_alwaysDraw is set. The rectangle is
// returned in any case, so it can be used for hit or repaint areas without drawing.
RECT GrafUtil::DrawRectDevice(int left, int top, int right, int bottom, int mode)
{
    RECT outline = normalized(left, top, right, bottom);
    RECT r = outline, fill{};
    AdjustRectForPen(r, fill, mode);
    if ((mode >= 2 && mode <= 4) && (m_alwaysDraw || IsRectVisible(r.left, r.top, r.right, r.bottom))) {
        BeginDraw();
        drawShape(false, outline, fill, mode);
        noteDrawn(r);
        EndDraw();
    }
    return r;
}

// Follows the same steps as DrawRectDevice, with the ellipse inscribed in the same rectangles; the
// visibility test uses the bounding box.
RECT GrafUtil::DrawEllipseDevice(int left, int top, int right, int bottom, int mode)
{
    RECT outline = normalized(left, top, right, bottom);
    RECT r = outline, fill{};
    AdjustRectForPen(r, fill, mode);
    if ((mode >= 2 && mode <= 4) && (m_alwaysDraw || IsRectVisible(r.left, r.top, r.right, r.bottom))) {
        BeginDraw();
        drawShape(true, outline, fill, mode);
        noteDrawn(r);
        EndDraw();
    }
    return r;
}

RECT GrafUtil::DrawRectLogical(const DRect& r, int mode)
{
    RECT d = LogicalToDeviceRect(r, true);
    return DrawRectDevice(d.left, d.top, d.right, d.bottom, mode);
}

RECT GrafUtil::DrawEllipseLogical(const DRect& r, int mode)
{
    RECT d = LogicalToDeviceRect(r, true);
    return DrawEllipseDevice(d.left, d.top, d.right, d.bottom, mode);
}

// The centre is converted as a point and the two offset corners as aspect-corrected distances, so
// a square in offsets stays square on the device. Corners that change sides through a negative
// scale are put in order by DrawRectDevice.
RECT GrafUtil::DrawRectAt(const DPoint& centre, const DRect& offsets, int mode)
{
    POINT c = LogicalToDevice(centre, true);
    POINT a = LogicalToDevice(AdjustForAspect(DPoint(offsets.left, offsets.top)), false);
    POINT b = LogicalToDevice(AdjustForAspect(DPoint(offsets.right, offsets.bottom)), false);
    return DrawRectDevice(c.x + a.x, c.y + a.y, c.x + b.x, c.y + b.y, mode);
}

RECT GrafUtil::DrawEllipseAt(const DPoint& centre, const DRect& offsets, int mode)
{
    POINT c = LogicalToDevice(centre, true);
    POINT a = LogicalToDevice(AdjustForAspect(DPoint(offsets.left, offsets.top)), false);
    POINT b = LogicalToDevice(AdjustForAspect(DPoint(offsets.right, offsets.bottom)), false);
    return DrawEllipseDevice(c.x + a.x, c.y + a.y, c.x + b.x, c.y + b.y, mode);
}

RECT GrafUtil::DrawCenteredRect(const DPoint& centre, double width, double height, int mode)
{
    return DrawRectAt(centre, DRect(-width / 2, -height / 2, width / 2, height / 2), mode);
}

RECT GrafUtil::DrawCenteredEllipse(const DPoint& centre, double width, double height, int mode)
{
    return DrawEllipseAt(centre, DRect(-width / 2, -height / 2, width / 2, height / 2), mode);
}

// Passes the diameter on as width and height; the aspect correction in DrawEllipseAt keeps the
// circle round.
RECT GrafUtil::DrawCircle(const DPoint& centre, double radius, int mode)
{
    return DrawCenteredEllipse(centre, 2 * radius, 2 * radius, mode);
}

// Draws a shape given in integer points, scaled and aspect-corrected around an origin. At most 20
// points are used and the rest are ignored; null or no points give an empty rectangle. The
// returned box spans the points alone, without pen width.
RECT GrafUtil::DrawPolygon(const DPoint& origin, double scale, const POINT* points, int count, int mode)
{
    count = std::clamp(count, 0, 20);
    if (!points || count == 0)
        return RECT{};
    POINT o = LogicalToDevice(origin, true);
    QPolygon poly;
    RECT r{};
    for (int i = 0; i < count; ++i) {
        POINT d = LogicalToDevice(AdjustForAspect(DPoint(points[i].x * scale, points[i].y * scale)), false);
        QPoint q(o.x + d.x, o.y + d.y);
        poly << q;
        if (i == 0)
            r = RECT{q.x(), q.y(), q.x(), q.y()};
        else
            r = RECT{std::min(r.left, q.x()), std::min(r.top, q.y()), std::max(r.right, q.x()),
                     std::max(r.bottom, q.y())};
    }
    if (mode >= 2 && mode <= 4 && (m_alwaysDraw || IsRectVisible(r.left, r.top, r.right, r.bottom))) {
        BeginDraw();
        if (QPainter* p = painter()) {
            if (mode == 2) {
                // Outline only. A list that already ends on its first point is drawn as an open
                // polyline, as drawPolygon would add a closing edge of its own. The other modes
                // fill with the brush loaded by BeginDraw.
                p->setBrush(Qt::NoBrush);
                if (poly.size() > 1 && poly.first() == poly.last())
                    p->drawPolyline(poly);
                else
                    p->drawPolygon(poly);
            } else {
                p->drawPolygon(poly);
            }
        }
        noteDrawn(r);
        EndDraw();
    }
    return r;
}

// Fills the whole device area of the given DC, not m_drawDC, so it needs no open pair. A null DC
// is ignored.
void GrafUtil::EraseBackground(CDC* dc)
{
    if (dc)
        fillWithBackground(dc, dc->GetClipBox(), m_backgroundColor);
}

COLORREF GrafUtil::GetPixelAt(int x, int y) const
{
    // what the window shows is the last image painted into the off-screen bitmap
    if (!m_backBuffer || !m_backBuffer->image.valid(x, y))
        return gdi::CLR_INVALID;
    return gdi::fromQColor(QColor(m_backBuffer->image.pixel(x, y)));
}

// ---- bitmaps

RECT GrafUtil::DrawBitmapDevice(const QImage* bitmap, int x, int y, int srcW, int srcH, int destW, int destH,
                                bool transparent, int mode)
{
    return drawBitmapDevice(bitmap, x, y, srcW, srcH, destW, destH, transparent, mode, true);
}

// keep: the bitmap is drawn again later (not a one-off), so its transparent copy is worth keeping
RECT GrafUtil::drawBitmapDevice(const QImage* bitmap, int x, int y, int srcW, int srcH, int destW, int destH,
                                bool transparent, int mode, bool keep)
{
    // The destination rectangle is returned whether or not anything is drawn. Only mode 4 paints;
    // a null or empty bitmap, a missing painter, an invisible place or a size of zero or less
    // paints nothing.
    RECT r{x, y, x + destW, y + destH};
    if (!bitmap || bitmap->isNull() || mode != 4)
        return r;
    QPainter* p = callerPainter("GrafUtil::DrawBitmapDevice");
    if (!p || !(m_alwaysDraw || IsRectVisible(r.left, r.top, r.right, r.bottom)))
        return r;
    if (destW <= 0 || destH <= 0)
        return r;
    // Transparency comes from the copy's alpha channel, which needs source-over mixing, so the
    // raster operation is not applied on this path. The copy already has the destination size and
    // is drawn one to one.
    if (transparent) {
        const QImage& masked = maskedCopy(*bitmap, destW, destH, keep);
        QPainter::CompositionMode old = p->compositionMode();
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(QPoint(x, y), masked, QRect(0, 0, destW, destH));
        p->setCompositionMode(old);
    } else {
        QPainter::CompositionMode old = p->compositionMode();
        // These two operations ignore the source, so a plain fill does the work without scaling
        // the bitmap. In either branch the painter's previous mode is put back, since other
        // primitives in the pair rely on it.
        if (m_rasterOp == gdi::BLACKNESS || m_rasterOp == gdi::WHITENESS) {
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p->fillRect(QRect(x, y, destW, destH), m_rasterOp == gdi::BLACKNESS ? Qt::black : Qt::white);
        } else {
            p->setCompositionMode(compositionForRasterOp(m_rasterOp));
            p->drawImage(QRect(x, y, destW, destH), *bitmap, QRect(0, 0, srcW, srcH));
        }
        p->setCompositionMode(old);
    }
    noteDrawn(r);
    return r;
}

// The bitmap at w x h with its black pixels transparent.
const QImage& GrafUtil::maskedCopy(const QImage& bitmap, int w, int h, bool keep)
{
    keep = keep && qint64(w) * h <= kMaskedPixels; // symbols and icons, not whole pictures
    // QImage gives changed contents a new cache key, so a copy made from the old pixels is not
    // matched. The size is part of the match because copies are stored already scaled.
    const qint64 key = bitmap.cacheKey();
    if (keep) {
        for (const MaskedBitmap& m : m_masked)
            if (m.key == key && m.width == w && m.height == h)
                return m.image;
    }
    // Scaling comes before masking and uses the fast method, which repeats or drops pixels without
    // blending. Smooth scaling would mix black with its neighbours and leave dark, opaque fringes.
    QImage masked =
        blackTransparent((w == bitmap.width() && h == bitmap.height())
                             ? bitmap
                             : bitmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    if (!keep) {
        // The scratch image is replaced by the next copy that is not kept, so the returned
        // reference must be used before maskedCopy is called again.
        m_maskScratch = std::move(masked);
        return m_maskScratch;
    }
    // The oldest entry goes first, by time of insertion; a hit does not move an entry back.
    if (m_masked.size() >= kMaskedBitmaps)
        m_masked.erase(m_masked.begin());
    m_masked.push_back(MaskedBitmap{key, w, h, std::move(masked)});
    return m_masked.back().image;
}

// Draws the top left w x h pixels at natural scale instead of fitting the bitmap to that size: w =
// 16 on a 32 pixel wide bitmap shows its left half. It opens no pair, so one must be open or a
// target DC given.
void GrafUtil::DrawMaskedBitmap(const QImage* bitmap, int x, int y, int w, int h)
{
    if (!bitmap || bitmap->isNull())
        return;
    QPainter* p = callerPainter("GrafUtil::DrawMaskedBitmap");
    if (!p)
        return;
    QPainter::CompositionMode old = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), maskedCopy(*bitmap, bitmap->width(), bitmap->height(), true),
                 QRect(0, 0, w, h));
    p->setCompositionMode(old);
}

RECT GrafUtil::DrawBitmap(const QImage* bitmap, const DPoint& place, const DPoint& scale, bool transparent,
                          int mode)
{
    if (!bitmap || bitmap->isNull())
        return RECT{};
    POINT d = LogicalToDevice(place, true);
    const int bw = bitmap->width(), bh = bitmap->height();
    // A scale of 0 means the bitmap's own pixel size, without zoom, and is judged for each axis
    // separately. Otherwise 32 pixels at zoom 2 and scale 0.5 give 32 * 2 * 0.5 = 32.
    const int w = scale.x == 0 ? bw : RoundToInt(bw * m_zoom * scale.x);
    const int h = scale.y == 0 ? bh : RoundToInt(bh * m_zoom * scale.y);
    // The pair gives callerPainter a DC to find, even when no target was set and the drawing goes
    // to the window.
    BeginDraw();
    RECT r = DrawBitmapDevice(bitmap, d.x, d.y, bw, bh, w, h, transparent, mode);
    EndDraw();
    return r;
}

RECT GrafUtil::DrawBitmapResource(unsigned id, const DPoint& place, const DPoint& scale, bool transparent,
                                  int mode)
{
    // the program's bitmap resources are compiled in under ":/bitmaps/<id>.bmp"
    QImage img(QString(":/bitmaps/%1.bmp").arg(id));
    // An id with no matching resource yields a null image; nothing is drawn and the rectangle is
    // empty.
    if (img.isNull())
        return RECT{};
    return DrawBitmap(&img, place, scale, transparent, mode);
}

RECT GrafUtil::DrawBitmapHandle(const DibSection* bitmap, const DPoint& place, const DPoint& scale,
                                bool transparent, int mode)
{
    if (!bitmap)
        return RECT{};
    return DrawBitmap(&bitmap->image, place, scale, transparent, mode);
}

// ---- text

void GrafUtil::setWindowFontHeight(double height)
{
    LogFont lf = m_logFont;
    // The base height's sign is carried into the font height, so a negative base asks for a
    // character height: base -12, height 1.5 and zoom 2 give -36, that is 36 pixels. Height 0 uses
    // the base height without zoom.
    lf.height = height != 0 ? vemo::truncToInt32(height * m_baseFontHeight * m_zoom) : m_baseFontHeight;
    SetLogFont(lf);
}

DPoint GrafUtil::GetTextSize(const std::string& text, double height, int style, bool aspect)
{
    // Styles 1 and 2 are measured with the window font. The font is set before BeginDraw, which is
    // what loads it into the painter that measureText asks. The size is converted back as a
    // distance, hence the flag false.
    if (style == 1 || style == 2) {
        setWindowFontHeight(height);
        BeginDraw();
        const TextMetric m = measureText(vemo::fromCp1252(text), painter());
        DPoint r = DeviceToLogical(m.advance, m.height, false);
        EndDraw();
        return r;
    }
    // Stroke text is measured by the drawing routine itself in mode 1, which computes the box
    // without opening a pair or drawing.
    DRect r = DrawStrokeText(DPoint(0.0, 0.0), text, height, 1, aspect);
    return DPoint(r.right - r.left, r.bottom - r.top);
}

RECT GrafUtil::DrawText(const DPoint& place, const std::string& text, double height, int style,
                        bool transparent, bool aspect)
{
    // The place marks the left end at mid-height: with a text 16 pixels high and y = 100, the top
    // is at 92. Style 1 draws with the window font, style 2 by way of a bitmap, and other styles
    // use stroke glyphs.
    if (style == 1) {
        setWindowFontHeight(height);
        POINT pt = LogicalToDevice(place, true);
        BeginDraw();
        QPainter* p = painter();
        QString s = vemo::fromCp1252(text);
        const TextMetric m = measureText(s, p);
        const int cx = m.advance, cy = m.height;
        const int top = pt.y - cy / 2;
        RECT r{pt.x, top, pt.x + cx, top + cy};
        // Text that misses the device skips the painter work but still returns its box.
        if (p && !offDevice(p, QRect(pt.x, top, cx, cy))) {
            if (!transparent)
                p->fillRect(QRect(pt.x, top, cx, cy), gdi::toQColor(m_logBrush.color));
            // the box is filled above; the glyphs go on it
            const Qt::BGMode bg = p->backgroundMode();
            p->setBackgroundMode(Qt::TransparentMode);
            // glyphs take only the pen's colour, so any drawing pen of that colour serves
            const bool penDraws = m_pen.style() != Qt::NoPen && p->pen() == m_pen;
            if (!penDraws)
                p->setPen(QPen(gdi::toQColor(m_logPen.color)));
            // Qt places text by its baseline, so the ascent is added to the top of the box.
            p->drawText(QPoint(pt.x, top + m.ascent), s);
            if (!penDraws)
                p->setPen(m_pen);
            p->setBackgroundMode(bg);
        }
        noteDrawn(r);
        EndDraw();
        return r;
    }
    if (style == 2) {
        setWindowFontHeight(height);
        return DrawBitmapText(place, text, transparent);
    }
    DRect r = DrawStrokeText(place, text, height, 2, aspect);
    return LogicalToDeviceRect(r, true);
}

// Renders the text into an image of its own and draws that as a bitmap, so the raster operation
// applies to text too when it is not transparent. It expects the font to be set already, as
// DrawText does.
RECT GrafUtil::DrawBitmapText(const DPoint& place, const std::string& text, bool transparent)
{
    BeginDraw();
    POINT pt = LogicalToDevice(place, true);
    QString s = vemo::fromCp1252(text);
    // Measured without a painter, since the glyphs are drawn by the image's own painter with
    // m_font and not by the target's.
    const TextMetric m = measureText(s, nullptr);
    const int cx = m.advance, cy = m.height;
    RECT r{pt.x, pt.y - cy / 2, pt.x + cx, pt.y - cy / 2 + cy};
    if (cx > 0 && cy > 0) {
        QImage bmp(cx, cy, QImage::Format_RGB32);
        bmp.fill(transparent ? QColor(Qt::black) : gdi::toQColor(m_logBrush.color));
        {
            // The inner block ends this painter before the image is used as a source.
            QPainter bp(&bmp);
            bp.setFont(m_font);
            bp.setPen(gdi::toQColor(m_logPen.color));
            bp.drawText(QPoint(0, m.ascent), s);
        }
        // The image lives for this call alone, so its masked copy is not kept; storing it would
        // push reusable symbols out of the store.
        r = drawBitmapDevice(&bmp, pt.x, pt.y - cy / 2, cx, cy, cx, cy, transparent, 4, false);
    }
    EndDraw();
    return r;
}

// Draws text from line segments, or just measures it when mode is 1, and returns its logical box.
// Each glyph begins with its left and right bounds, followed by coordinate pairs; kPenUp in the
// first place lifts the pen, and in both places ends the glyph. Height 0 is taken as 1.
DRect GrafUtil::DrawStrokeText(const DPoint& origin, const std::string& text, double height, int mode,
                               bool aspect)
{
    if (height == 0)
        height = 1.0;
    // s turns height into glyph scale and k is the size of one glyph unit. Advances use 0.075 * s
    // per unit, slightly more than k: at height 1, a glyph 20 units wide is drawn 0.641 wide but
    // advances 0.675, which leaves a gap between characters.
    const double s = height * 0.45;
    const double k = s * 0.07125;
    double x = origin.x;
    bool draw = mode != 1;
    if (draw) {
        // A text that lands off the device draws nothing: its box is all that is needed.
        double width = 0.0;
        // Must compute advances exactly as the main loop does, or the visibility test would judge
        // a different width. The floor of 0.01 units keeps a glyph without width from giving a
        // zero advance.
        for (unsigned char c : text) {
            const int* g = StrokeFont::Glyph(c);
            double advance = std::max(double(g[1] - g[0]), 0.01) * s * 0.075;
            width += aspect ? AdjustForAspect(DPoint(advance, 0.0)).x : advance;
        }
        // 26 units lie just above the 25.5 that the box reaches up and down without aspect
        // correction, so the tested area covers the text's height.
        const double reach = 26 * k;
        BeginDraw();
        QPainter* p = painter();
        const RECT box = normalized(LogicalToDeviceRect(
            DRect(origin.x - reach, origin.y - reach, origin.x + width + reach, origin.y + reach), true));
        if (p && offDevice(p, QRect(box.left - 2, box.top - 2, box.right - box.left + 4, box.bottom - box.top + 4)))
            draw = false;
        EndDraw();
    }
    // The segments of the whole text are collected and drawn together after the last glyph; nothing
    // else draws in between, so the pixels are those of drawing each segment as it comes.
    POINT scroll{};
    if (draw) {
        BeginDraw();
        // Read once for the whole text, as each point below subtracts it by hand instead of
        // calling LogicalToDevice.
        scroll = GetScrollPosition();
        m_strokeLines.clear();
    }
    for (unsigned char c : text) {
        const int* g = StrokeFont::Glyph(c);
        const int l = g[0], r = g[1];
        double advance = std::max(double(r - l), 0.01) * s * 0.075;
        if (aspect)
            advance = AdjustForAspect(DPoint(advance, 0.0)).x;
        // Each glyph starts with the pen up, so its first point moves the position without joining
        // it to the previous character.
        bool penUp = true;
        for (const int* q = g + 2; !(q[0] == StrokeFont::kPenUp && q[1] == StrokeFont::kPenUp); q += 2) {
            if (q[0] == StrokeFont::kPenUp) {
                penUp = true;
                continue;
            }
            if (draw) {
                // as AdjustForAspect, in plain doubles
                double px = (q[0] - l) * k, py = q[1] * k;
                if (!aspect)
                    py = py * 1.5;
                else if (m_aspectRatio >= 1.0)
                    py = py / m_aspectRatio;
                else
                    px = px * m_aspectRatio;
                px = px + x;
                py = py + origin.y;
                // The subtraction is done in long long and then saturated, so a far-off point
                // cannot overflow int when the scroll position is taken away.
                const POINT d{SaturateDevice((long long)RoundToDevice(px * m_scale.x) - scroll.x),
                              SaturateDevice((long long)RoundToDevice(py * m_scale.y) - scroll.y)};
                if (!penUp)
                    addSegment(m_currentPos, d);
                m_currentPos = d;
            }
            // After any real point the pen is down, so the next pair draws a segment from
            // m_currentPos to itself.
            penUp = false;
        }
        // The position advances even when nothing is drawn, since the returned box takes its right
        // edge from x.
        x += advance;
    }
    if (draw) {
        if (QPainter* p = painter(); p && !m_strokeLines.empty()) {
            if (p->pen().widthF() > 0 && p->pen().style() == Qt::SolidLine) {
                p->drawLines(m_strokeLines.data(), int(m_strokeLines.size()));
            } else {
                // one-pixel lines of one call share the stroker's join state, and dashes of one call
                // run on from line to line, so these go one by one
                for (const QLine& l : m_strokeLines)
                    p->drawLine(l);
            }
        }
        m_strokeLines.clear();
        EndDraw();
    }
    // The width is the sum of the advances, the same for measuring and drawing. Without aspect
    // correction the half height is 25.5 units, which is 17 * 1.5 and matches the vertical stretch
    // applied to the points.
    DRect result;
    if (aspect)
        result = DRect(origin.x, AdjustForAspect(DPoint(0.0, origin.y - 17 * k)).y, x,
                       AdjustForAspect(DPoint(0.0, origin.y + 17 * k)).y);
    else
        result = DRect(origin.x, origin.y - 25.5 * k, x, origin.y + 25.5 * k);
    return result;
}

// Queues a segment for DrawStrokeText. The area is worked out just for a window target, because
// noteDrawn ignores it elsewhere and texts have many segments.
void GrafUtil::addSegment(POINT a, POINT b)
{
    m_strokeLines.emplace_back(a.x, a.y, b.x, b.y);
    if (m_usingWindowDC) {
        RECT r = normalized(a.x, a.y, b.x, b.y);
        RECT fill;
        AdjustRectForPen(r, fill, 2);
        noteDrawn(r);
    }
}

// ---- window operations

QWidget* GrafUtil::CaptureMouse()
{
    QWidget* old = QWidget::mouseGrabber();
    if (QWidget* w = m_view ? m_view->Widget() : nullptr)
        w->grabMouse();
    return old;
}

void GrafUtil::MoveCursorTo(const DPoint& p)
{
    QWidget* w = m_view ? m_view->Widget() : nullptr;
    if (!w)
        return;
    POINT d = LogicalToDevice(p, true);
    // QCursor works in screen coordinates, so the widget's device point is mapped to global ones
    // first.
    QCursor::setPos(w->mapToGlobal(QPoint(d.x, d.y)));
}

// Finds the main window from the view's widget and returns false if there is no widget or its
// top-level window is not a QMainWindow. The message has no timeout and stays until it is replaced
// or cleared.
bool GrafUtil::SetStatusBarText(const std::string& text, bool update)
{
    QWidget* w = m_view ? m_view->Widget() : nullptr;
    auto* frame = w ? qobject_cast<QMainWindow*>(w->window()) : nullptr;
    if (!frame)
        return false;
    frame->statusBar()->showMessage(vemo::fromCp1252(text));
    // repaint draws at once, so the text shows even if the caller goes on working without
    // returning to the event loop.
    if (update)
        frame->statusBar()->repaint();
    return true;
}

// Reads back the temporary message that SetStatusBarText shows, converted to the same code page.
// No main window gives an empty string, the same result as no message.
std::string GrafUtil::GetStatusBarText() const
{
    QWidget* w = m_view ? m_view->Widget() : nullptr;
    auto* frame = w ? qobject_cast<QMainWindow*>(w->window()) : nullptr;
    if (!frame)
        return std::string();
    return vemo::toCp1252(frame->statusBar()->currentMessage());
}
