/*
 * Maps a character code to its stroke list in one shared array.
 */
#include "foundation/StrokeFont.h"

const int* StrokeFont::Glyph(unsigned char c)
{
    if (c == kMicroSign)
        return GlyphData() + MicroSignIndex();
    if (c < 32 || c > 127)
        c = '?';
    return GlyphData() + GlyphIndex()[c - 32];
}
