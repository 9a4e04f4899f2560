#pragma once
// Drawing-state records of the drawing utility: colours in the platform's 0x00BBGGRR layout, pen,
// brush and font descriptions, and the codes of line styles, draw modes and raster operations.
#include <QColor>
#include <cstdint>
#include <cstring>

#include "foundation/core/PointRect.h"

using COLORREF = std::uint32_t;

namespace gdi {

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int GetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}
inline QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF fromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Pen styles
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6;
// Brush styles and hatches
constexpr int BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
// Background modes
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Two-operand draw modes
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
// Ternary raster operations of bitmap copies
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                        SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                        NOTSRCERASE = 0x001100A6, MERGEPAINT = 0x00BB0226, DSTINVERT = 0x00550009,
                        BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Font values used by the sheet
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr int FF_ROMAN = 16;

} // namespace gdi

struct LogPen
{
    int style = gdi::PS_SOLID;
    POINT width{1, 0};
    COLORREF color = 0;
    bool operator==(const LogPen& o) const
    {
        return style == o.style && width.x == o.width.x && color == o.color;
    }
};

struct LogBrush
{
    int style = gdi::BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool operator==(const LogBrush& o) const
    {
        return style == o.style && color == o.color && hatch == o.hatch;
    }
};

namespace vemo {
// The faces the sheet writes with: the window's own text, labels and net names, the resource meter.
inline constexpr char kSheetFace[] = "Roman";
inline constexpr char kLabelFace[] = "Times New Roman";
inline constexpr char kMeterFace[] = "Arial";
} // namespace vemo

struct LogFont
{
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    unsigned char italic = 0;
    unsigned char underline = 0;
    unsigned char strikeOut = 0;
    unsigned char charSet = 0;
    unsigned char outPrecision = 0;
    unsigned char clipPrecision = 0;
    unsigned char quality = 0;
    unsigned char pitchAndFamily = 0;
    char faceName[32] = {};
    bool operator==(const LogFont& o) const
    {
        return height == o.height && width == o.width && escapement == o.escapement &&
               orientation == o.orientation && weight == o.weight && italic == o.italic &&
               underline == o.underline && strikeOut == o.strikeOut && charSet == o.charSet &&
               outPrecision == o.outPrecision && clipPrecision == o.clipPrecision && quality == o.quality &&
               pitchAndFamily == o.pitchAndFamily && std::strncmp(faceName, o.faceName, 32) == 0;
    }
};
