#pragma once
// The stroke font of scalable sheet labels: glyphs for the codes 32 to 127 and the micro sign.
// Glyph layout: left bound, right bound, then (x, y) pairs; x runs -11..11, y -16 (top) .. 16, the
// capitals from -12 to the baseline 9. (-64, -64) ends a glyph, (-64, other) lifts the pen.

class StrokeFont
{
public:
    static constexpr int kPenUp = -64;
    static constexpr unsigned char kMicroSign = 0xB5;

    // The glyph data and the index table (entry c - 32 is the position of the glyph of c).
    static const int* GlyphData();
    static int GlyphDataSize();
    static const int* GlyphIndex();
    // Position of the micro sign's glyph, which lies after the 96 indexed glyphs.
    static int MicroSignIndex();

    // The glyph of an 8-bit character. Codes outside 32..127 other than the micro sign draw as "?".
    static const int* Glyph(unsigned char c);
};
