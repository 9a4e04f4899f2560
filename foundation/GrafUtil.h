#pragma once
// The drawing context of one drawing window: the mapping between sheet units (doubles, the sheet spans
// 0..100 on each axis) and window pixels, zoom and scrolling, the pen, brush and font in use, the
// target DC and the off-screen bitmap. Drawing goes through a QPainter, so the same code paints the
// window, a memory bitmap and a printer page.
#include <QImage>
#include <QLine>
#include <QPen>
#include <QSize>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/DibUtil.h"
#include "foundation/GrafUtilDC.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/DPoint.h"

class QWidget;

// The window a GrafUtil draws in; the design view implements it (or uses GrafWidgetWindow).
class GrafWindow
{
public:
    virtual ~GrafWindow() = default;
    virtual QSize ClientSize() const = 0;
    virtual void Invalidate(bool erase) {}
    virtual void InvalidateRect(const RECT& r) {}
    virtual bool IsParentMaximized() const { return false; }
    // A DC for drawing outside a paint pass, or null: the GrafUtil then draws into its off-screen
    // bitmap (the last painted image) and asks the window to repaint what changed.
    virtual CDC* GetWindowDC() { return nullptr; }
    virtual void ReleaseWindowDC(CDC* dc) {}
    virtual QWidget* Widget() { return nullptr; }
};

// The scroll area behind a GrafUtil's window; the design view implements it.
class GrafScrollView
{
public:
    virtual ~GrafScrollView() = default;
    virtual bool HasWindow() const { return true; }
    virtual POINT GetScrollPosition() const = 0;
    virtual void ScrollToPosition(POINT p) = 0;
    // Total scroll size in pixels (default page and line steps).
    virtual void SetScrollSizes(int width, int height) = 0;
    virtual void ResizeParentToFit(bool shrinkOnly) {}
    virtual int VScrollBarWidth() const { return 0; }
    virtual int HScrollBarHeight() const { return 0; }
    // The scroll area's own handling of a size change.
    virtual void HandleSize(int type, int cx, int cy) {}
};

// A window of fixed size that never scrolls: drawing without a view (headless tools, off-screen sheets).
class FixedGrafWindow : public GrafWindow
{
public:
    explicit FixedGrafWindow(QSize size) : mySize(size) {}
    QSize ClientSize() const override { return mySize; }

private:
    QSize mySize;
};

class FixedScrollView : public GrafScrollView
{
public:
    POINT GetScrollPosition() const override { return POINT{}; }
    void ScrollToPosition(POINT) override {}
    void SetScrollSizes(int, int) override {}
};

// Integer nearest, halves away from zero (NaN gives 0, the ends of the range saturate).
inline std::int32_t RoundToInt(double v)
{
    v = v < 0 ? v - 0.5 : v + 0.5;
    if (v != v)
        return 0;
    if (v >= 2147483648.0)
        return 2147483647;
    if (v <= -2147483649.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// Device coordinates saturate at this magnitude, far outside any window, so that sums of a few of
// them with a pen width or a text size stay within int.
inline constexpr std::int32_t kMaxDeviceCoordinate = 1 << 28;
inline std::int32_t SaturateDevice(long long v)
{
    return v < -kMaxDeviceCoordinate  ? -kMaxDeviceCoordinate
           : v > kMaxDeviceCoordinate ? kMaxDeviceCoordinate
                                      : std::int32_t(v);
}
// A device coordinate from a scaled logical one, saturating.
inline std::int32_t RoundToDevice(double v)
{
    return SaturateDevice(RoundToInt(v));
}

class GrafUtil
{
public:
    GrafUtil(GrafWindow* view, GrafScrollView* scrollView);
    virtual ~GrafUtil();
    GrafUtil(const GrafUtil&) = delete;
    GrafUtil& operator=(const GrafUtil&) = delete;

    // State
    GrafWindow* GetWindow() const { return m_view; }
    GrafScrollView* GetScrollView() const { return m_scrollView; }
    QSize GetSheetExtent() const { return m_sheetExtent; }
    QSize GetClientSize() const { return m_clientSize; }
    double GetAspectRatio() const { return m_aspectRatio; }
    double GetZoom() const { return m_zoom; }
    QSize GetScreenSize() const;
    bool SetAlwaysDraw(bool on);
    bool IsPrinting() const { return m_printing; }
    // While printing, colours are swapped for paper (black and white, yellow to black). An object's
    // own picture drawn into its bitmap keeps its screen colours: false suspends the swap; returns the
    // previous state.
    bool SetPaperColours(bool on);
    int GetBaseFontHeight() const { return m_baseFontHeight; }
    DPoint GetScale() const { return m_scale; }

    // Coordinates
    DPoint DeviceToLogical(int x, int y, bool addScroll) const;
    POINT LogicalToDevice(const DPoint& p, bool subtractScroll) const;
    RECT LogicalToDeviceRect(const DRect& r, bool subtractScroll) const;
    DRect DeviceToLogicalRect(int left, int top, int right, int bottom, bool addScroll) const;
    DPoint SnapToPixel(const DPoint& p) const;
    DPoint GetUnitsPerPixel() const;
    DPoint AdjustForAspect(const DPoint& v) const;
    DPoint RemoveAspect(const DPoint& v) const;
    bool IsRectVisible(int left, int top, int right, int bottom) const;

    // Scrolling and zoom
    POINT GetScrollPosition() const;
    POINT ScrollToPosition(POINT p);
    int SetZoom(double zoom, int keepX = -1, int keepY = -1);
    void ZoomToFit(bool shrinkOnly);
    void ZoomToRect(RECT* r);
    void OnSize(unsigned type, int cx, int cy);
    void ResizeParentToFit(bool shrinkOnly);
    void UpdateScale();
    void UpdateScrollSizes();

    // Printing geometry
    int BeginPrinting(CDC* dc);
    // Print mode with the whole sheet, from its corner, fitted into the off-screen bitmap; the client
    // size is then the sheet's size in that bitmap. Left with EndPrinting.
    int BeginPrintingSheet(CDC* dc);
    int EndPrinting();

    // Drawing state
    LogPen SetLogPen(LogPen pen);
    LogPen SetPen(COLORREF color, int width = 1, int style = gdi::PS_SOLID);
    LogPen GetLogPen() const { return m_logPen; }
    LogBrush SetLogBrush(LogBrush brush);
    LogBrush SetBrushColor(COLORREF color);
    LogBrush GetLogBrush() const { return m_logBrush; }
    LogFont SetLogFont(const LogFont& font);
    LogFont SetFontByFace(unsigned char charSet, unsigned char pitchAndFamily, const char* face, int height);
    LogFont GetLogFont() const { return m_logFont; }
    int SetDrawMode(int mode);
    int GetDrawMode() const { return m_drawMode; }
    std::uint32_t SetRasterOp(std::uint32_t rop);
    std::uint32_t GetRasterOp() const { return m_rasterOp; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    COLORREF SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    // How many pen, brush and font objects were made (they are made only when their record changes).
    int GetObjectsMade() const { return m_objectsMade; }

    // Device context of a primitive
    void BeginDraw();
    void EndDraw();
    void SetTargetDC(CDC* dc);
    CDC* GetTargetDC() const { return m_targetDC; }
    bool IsTargetGiven() const { return m_targetGiven; }

    // Lines
    RECT DrawLineDevice(int x1, int y1, int x2, int y2);
    RECT LineToDevice(int x, int y);
    void MoveToDevice(POINT p);
    POINT LineToLogical(const DPoint& p);
    POINT MoveToLogical(const DPoint& p);
    RECT DrawLineLogical(const DPoint& a, const DPoint& b);
    POINT LineToLogical(const DPoint& p, const DPoint& isoOffset);
    POINT MoveToLogical(const DPoint& p, const DPoint& isoOffset);
    POINT GetCurrentPosition() const { return m_currentPos; }

    // Shapes
    void AdjustRectForPen(RECT& r, RECT& fill, int mode) const;
    RECT DrawRectDevice(int left, int top, int right, int bottom, int mode);
    RECT DrawEllipseDevice(int left, int top, int right, int bottom, int mode);
    RECT DrawRectLogical(const DRect& r, int mode);
    RECT DrawEllipseLogical(const DRect& r, int mode);
    RECT DrawRectAt(const DPoint& centre, const DRect& offsets, int mode);
    RECT DrawEllipseAt(const DPoint& centre, const DRect& offsets, int mode);
    RECT DrawCenteredRect(const DPoint& centre, double width, double height, int mode);
    RECT DrawCenteredEllipse(const DPoint& centre, double width, double height, int mode);
    RECT DrawCircle(const DPoint& centre, double radius, int mode);
    RECT DrawPolygon(const DPoint& origin, double scale, const POINT* points, int count, int mode);
    void EraseBackground(CDC* dc);
    COLORREF GetPixelAt(int x, int y) const;

    // Bitmaps
    // Draws into the DC of the open BeginDraw pair, else into the given target DC; a call with neither
    // draws nothing and is reported as a missing target (foundation/core/MissingHook.h).
    RECT DrawBitmapDevice(const QImage* bitmap, int x, int y, int srcW, int srcH, int destW, int destH,
                          bool transparent, int mode);
    RECT DrawBitmap(const QImage* bitmap, const DPoint& place, const DPoint& scale, bool transparent,
                    int mode);
    RECT DrawBitmapResource(unsigned id, const DPoint& place, const DPoint& scale, bool transparent,
                            int mode);
    RECT DrawBitmapHandle(const DibSection* bitmap, const DPoint& place, const DPoint& scale,
                          bool transparent, int mode);
    // As DrawBitmapDevice: the open pair's DC, else the given target DC.
    void DrawMaskedBitmap(const QImage* bitmap, int x, int y, int w, int h);
    QImage* GetBackBuffer() { return m_backBuffer ? &m_backBuffer->image : nullptr; }
    bool EnsureBackBuffer();
    // Makes the next view's off-screen bitmap on a thread and touches the pages of its rows that the
    // screen can show, so that the view's first paint does not fault them in one by one; the next
    // EnsureBackBuffer takes it (waiting for the thread) when its size is the one wanted. Called on
    // the main thread once the application exists.
    static void PrepareBackBuffer();
    // Frees a prepared off-screen bitmap no view took.
    static void DiscardPreparedBackBuffer();

    // Text
    DPoint GetTextSize(const std::string& text, double height, int style, bool aspect);
    RECT DrawText(const DPoint& place, const std::string& text, double height, int style, bool transparent,
                  bool aspect);
    DRect DrawStrokeText(const DPoint& origin, const std::string& text, double height, int mode, bool aspect);
    RECT DrawBitmapText(const DPoint& place, const std::string& text, bool transparent);

    // Window operations
    QWidget* CaptureMouse();
    void MoveCursorTo(const DPoint& p);
    bool SetStatusBarText(const std::string& text, bool update);
    std::string GetStatusBarText() const;

private:
    friend class CMemDC;
    friend class CGuDC;
    void setWindowFontHeight(double height);
    QPainter* painter();
    // The painter of a call that opens no pair itself; null, reported, when it has nowhere to draw.
    QPainter* callerPainter(const char* call);
    void makePen();
    void makeBrush();
    void makeFont();
    void applyCompositionForPen(QPainter* p) const;
    void drawShape(bool ellipse, const RECT& outline, const RECT& fill, int mode);
    void noteDrawn(const RECT& r);
    void addSegment(POINT a, POINT b);
    // Width, height and ascent of a text in the current font, on the painter's device (the screen's
    // without one): each measured once per font, device resolution and text.
    struct TextMetric
    {
        int advance = 0, height = 0, ascent = 0;
    };
    TextMetric measureText(const QString& text, QPainter* p);
    // Whether a box in device pixels lies off the painter's device, so that drawing it shows nothing.
    static bool offDevice(QPainter* p, const QRect& box);
    RECT drawBitmapDevice(const QImage* bitmap, int x, int y, int srcW, int srcH, int destW, int destH,
                          bool transparent, int mode, bool keep);
    const QImage& maskedCopy(const QImage& bitmap, int w, int h, bool keep);

    int m_baseFontHeight = 0;
    CDC* m_targetDC = nullptr;
    CDCStack m_dcStack;
    GrafWindow* m_view = nullptr;
    GrafScrollView* m_scrollView = nullptr;
    double m_savedZoom = 1.0;
    POINT m_storedOrigin{};
    POINT m_savedScroll{};
    QSize m_scrollSize{0, 0};
    POINT m_currentPos{};
    DPoint m_scale;
    QSize m_screenSize;
    QSize m_sheetExtent;
    QSize m_clientSize;
    QSize m_savedClientSize;
    RECT m_clipRect{};
    int m_bkMode = gdi::OPAQUE, m_savedBkMode = gdi::OPAQUE;
    int m_drawMode = gdi::R2_COPYPEN, m_savedDrawMode = gdi::R2_COPYPEN;
    std::uint32_t m_rasterOp = gdi::SRCCOPY;
    bool m_printing = false;
    bool m_fitting = false;
    bool m_targetGiven = false;
    bool m_alwaysDraw = false;
    double m_zoom = 0.0;
    double m_aspectRatio = 0.75;
    LogFont m_logFont;
    QFont m_font;
    LogPen m_logPen;
    QPen m_pen;
    LogBrush m_logBrush;
    QBrush m_brush;
    int m_objectsMade = 0;
    COLORREF m_backgroundColor = 0, m_savedBackgroundColor = 0;
    std::unique_ptr<DibSection> m_backBuffer;

    // State kept by BeginDraw for EndDraw.
    struct Saved
    {
        QPen pen;
        QBrush brush;
        QFont font;
        QBrush background;
        Qt::BGMode bgMode = Qt::TransparentMode;
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
        bool clipping = false;
    } m_saved;
    CDC* m_drawDC = nullptr;         // DC of the running primitive
    std::unique_ptr<CDC> m_windowDC; // stands for the window DC when the window gives none
    bool m_usingWindowDC = false;
    int m_drawDepth = 0;
    RECT m_windowDirty{};
    bool m_windowDirtySet = false;
    std::unique_ptr<CDC> m_printDC;
    std::vector<QLine> m_strokeLines; // segments of the stroke text being drawn
    // The measured texts, by font and device resolution; the current font's table is looked up at
    // the first measure after the font changed.
    struct MetricsKey
    {
        LogFont font;
        int baseHeight = 0, dpi = 0;
        bool operator==(const MetricsKey& o) const;
    };
    struct MetricsKeyHash
    {
        size_t operator()(const MetricsKey& k) const;
    };
    std::unordered_map<MetricsKey, std::unordered_map<QString, TextMetric>, MetricsKeyHash> m_textMetrics;
    std::unordered_map<QString, TextMetric>* m_fontMetrics = nullptr;
    int m_fontMetricsDpi = -1;
    // Transparent copies of recently drawn bitmaps, by the source's cache key and the drawn size.
    struct MaskedBitmap
    {
        qint64 key = 0;
        int width = 0, height = 0;
        QImage image;
    };
    std::vector<MaskedBitmap> m_masked;
    QImage m_maskScratch;
};
