#pragma once
#include <QImage>
#include <QList>

#include "display/colour_map.h"
#include "image/grey_bitmap.h"

namespace ov {

// The decoder's grey bitmap as an indexed QImage sharing its pixels: the bitmap moves into the
// image and is freed with the image's last copy.
QImage toQImage(GreyBitmap&& bitmap);

// A palette as an image's colour table.
QList<QRgb> colourTable(const PaletteTable& palette);
// Gives an indexed image the palette; an image that has it already is left alone (not copied).
void applyPalette(QImage& image, const PaletteTable& palette);

}  // namespace ov
