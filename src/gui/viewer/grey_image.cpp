/*
 * Turns palettes and 8-bit bitmaps into Qt indexed images. colourTable copies a palette into a
 * colour list, applyPalette replaces an image's table only when it differs, and toQImage wraps the
 * bitmap's pixels without copying them.
 */
#include "gui/viewer/grey_image.h"

#include <QList>

namespace ov {

namespace {
const QList<QRgb>& greyTable() {
    static const QList<QRgb> table = colourTable(GreyBitmap::palette());
    return table;
}
}  // namespace

QList<QRgb> colourTable(const PaletteTable& palette) {
    return QList<QRgb>(palette.begin(), palette.end());
}

void applyPalette(QImage& image, const PaletteTable& palette) {
    if (image.isNull()) return;
    const QList<QRgb> table = colourTable(palette);
    if (image.colorTable() != table) image.setColorTable(table);
}

QImage toQImage(GreyBitmap&& bitmap) {
    if (bitmap.empty()) return {};
    // The bitmap moves to the heap; the image's cleanup function deletes it once the image data is
    // released, keeping the pixels valid until then.
    auto* owned = new GreyBitmap(std::move(bitmap));
    QImage img(
        owned->pixels.data(), owned->width, owned->height, owned->stride, QImage::Format_Indexed8,
        [](void* p) { delete static_cast<GreyBitmap*>(p); }, owned);
    img.setColorTable(greyTable());
    return img;
}

}  // namespace ov
