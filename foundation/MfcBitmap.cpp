/*
 * Paint either draws the held picture once, sized to undo the painter's world scale, or lays
 * unscaled copies over the rectangles that TileRects computes.
 */
#include "foundation/MfcBitmap.h"

#include <QPainter>
#include <cmath>

void MfcBitmap::Attach(const QImage& image)
{
    if (IsLoaded())
        return;
    image_ = image;
}

std::vector<QRect> MfcBitmap::TileRects(int x, int y, int width, int height) const
{
    std::vector<QRect> tiles;
    const int bw = GetWidth();
    const int bh = GetHeight();
    if (bw <= 0 || bh <= 0)
        return tiles;
    if (width == 0)
        width = bw;
    if (height == 0)
        height = bh;
    for (int cx = 0; cx < width; cx += bw) {
        // The last column and row are cut to what is left: a picture 10 wide over a width of 25
        // gives 10, 10 and 5.
        const int w = std::min(bw, width - cx);
        for (int cy = 0; cy < height; cy += bh)
            tiles.emplace_back(x + cx, y + cy, w, std::min(bh, height - cy));
    }
    return tiles;
}

int MfcBitmap::Paint(QPainter& target, int x, int y, int width, int height) const
{
    if (!IsLoaded())
        return 0;
    if (width == 0 && height == 0) {
        // The picture's pixel size in the target's logical units.
        const QTransform t = target.worldTransform();
        // The lengths of the matrix rows give the scale even under rotation; at scale 2 a picture
        // 100 pixels wide gets 50 units.
        const double sx = std::hypot(t.m11(), t.m12());
        const double sy = std::hypot(t.m21(), t.m22());
        const double lw = sx > 0 ? GetWidth() / sx : GetWidth();
        const double lh = sy > 0 ? GetHeight() / sy : GetHeight();
        target.drawImage(QRectF(x, y, lw, lh), image_, QRectF(image_.rect()));
        return 1;
    }
    if (!tile_)
        return 0;
    for (const QRect& r : TileRects(x, y, width, height))
        target.drawImage(r.topLeft(), image_, QRect(0, 0, r.width(), r.height()));
    return 1;
}
