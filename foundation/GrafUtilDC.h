#pragma once
// Device contexts of the drawing utility: a painter over a paint device (window, image, printer page)
// with a window and viewport origin, the stack of earlier targets, the memory DC of flicker-free
// painting and the DC that lets a GrafUtil draw into a bitmap.
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <memory>
#include <vector>

#include "foundation/GrafUtilTypes.h"

class GrafUtil;
struct DibSection;

class CDC
{
public:
    // Opens a painter of its own on the device, held until the DC is destroyed.
    explicit CDC(QPaintDevice* device, bool printing = false);
    // Draws through a painter that is already open (the painter of a window's paint pass).
    explicit CDC(QPainter* painter, bool printing = false);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* Painter() { return m_painter; }
    QPaintDevice* Device() { return m_painter ? m_painter->device() : nullptr; }
    bool IsPrinting() const { return m_printing; }

    POINT SetWindowOrg(int x, int y);
    POINT GetWindowOrg() const { return m_windowOrg; }
    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const { return m_viewportOrg; }
    // The device area in logical coordinates.
    RECT GetClipBox() const;

protected:
    CDC() = default;
    void open(QPaintDevice* device, bool printing);
    void borrow(QPainter* painter, bool printing);
    void close();

private:
    void applyOrigins();

    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_own;
    QTransform m_base;
    POINT m_windowOrg{};
    POINT m_viewportOrg{};
    bool m_printing = false;
};

// Earlier target DCs of one GrafUtil, the most recent at the back.
class CDCStack : public std::vector<CDC*>
{
};

class CMemDC : public CDC
{
public:
    CMemDC(CDC* target, GrafUtil* util, const RECT* area = nullptr);
    CMemDC(CDC* target, COLORREF background, QImage* bitmap = nullptr, const RECT* area = nullptr);
    ~CMemDC() override;

private:
    void setUp();

    QImage* m_drawingBitmap = nullptr;
    QImage m_ownBitmap;
    CDC* m_target = nullptr;
    GrafUtil* m_util = nullptr;
    RECT m_area{};
    bool m_passThrough = false;
    bool m_utilMode = false;
    bool m_areaGiven = false;
    bool m_areaArgument = false; // the caller named the area
    bool m_bitmapGiven = false;
    COLORREF m_background = 0;
    std::unique_ptr<CDC> m_printBuffer;
};

class CGuDC : public CDC
{
public:
    // Maps the whole sheet of the GrafUtil onto the bitmap while this DC lives.
    CGuDC(GrafUtil* util, QImage* bitmap);
    CGuDC(GrafUtil* util, DibSection* bitmap);
    // Pushes the given DC as the GrafUtil's target; makes no DC of its own.
    CGuDC(CDC* dc, GrafUtil* util);
    // A plain DC on the bitmap, not tied to a GrafUtil.
    explicit CGuDC(QImage* bitmap);
    explicit CGuDC(DibSection* bitmap);
    ~CGuDC() override;

private:
    void tieToBitmap(QImage* bitmap);

    CDC* m_wrapped = nullptr;
    GrafUtil* m_util = nullptr;
    bool m_ownDC = false;
    bool m_tied = false;
    QSize m_savedClient;
    QSize m_savedExtent;
    double m_savedZoom = 1.0;
};

// Fills a rectangle of a DC with a background colour.
void fillWithBackground(CDC* dc, const RECT& r, COLORREF color);
