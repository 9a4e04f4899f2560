#pragma once
// A small bitmap holder: owns one picture and paints it into a painter at its own size or tiled
// over a rectangle. Every drawing and size operation does nothing (0) while it holds no picture.
#include <QImage>
#include <QRect>
#include <vector>

class QPainter;

class MfcBitmap
{
public:
    MfcBitmap() = default;
    virtual ~MfcBitmap() = default;

    // Takes the picture over when the holder is still empty; otherwise nothing happens.
    void Attach(const QImage& image);
    bool IsLoaded() const { return !image_.isNull(); }
    int GetWidth() const { return IsLoaded() ? image_.width() : 0; }
    int GetHeight() const { return IsLoaded() ? image_.height() : 0; }
    const QImage& Image() const { return image_; }

    // Width and height 0: the whole picture at (x, y) at its size in the painter's logical units.
    // Otherwise 0 stands for the picture's width or height and the rectangle is tiled with unscaled
    // copies of the picture's top-left part. Returns non-zero when something was drawn.
    int Paint(QPainter& target, int x, int y, int width, int height) const;

    // The tiles of a rectangle: columns left to right, rows top to bottom within each column.
    std::vector<QRect> TileRects(int x, int y, int width, int height) const;

private:
    QImage image_;
    bool tile_ = true;
};
