#pragma once
// The waveform pictures of the signal generators (resources 4095..4106: single-ended 4095..4100,
// differential 4101..4106, in type order data file, pulse, sawtooth, sine, square, triangle), drawn
// on a black ground, which is the transparent colour of the drag image.
#include <QImage>

namespace vemo {

// Registers the pictures as bitmap resources (once).
void registerGeneratorPictures();
// The picture of a resource number; null for any other number.
QImage generatorPicture(unsigned id);

} // namespace vemo
