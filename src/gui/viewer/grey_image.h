#pragma once
#include <QImage>

#include "image/grey_bitmap.h"

namespace ov {

// The decoder's grey bitmap as an indexed QImage sharing its pixels: the bitmap moves into the
// image and is freed with the image's last copy.
QImage toQImage(GreyBitmap&& bitmap);

}  // namespace ov
