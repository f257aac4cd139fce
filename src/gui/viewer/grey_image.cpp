#include "gui/viewer/grey_image.h"

#include <QList>

namespace ov {

namespace {
const QList<QRgb>& greyTable() {
    static const QList<QRgb> table = [] {
        QList<QRgb> t;
        for (std::uint32_t c : GreyBitmap::palette()) t.push_back(c);
        return t;
    }();
    return table;
}
}  // namespace

QImage toQImage(GreyBitmap&& bitmap) {
    if (bitmap.empty()) return {};
    auto* owned = new GreyBitmap(std::move(bitmap));
    QImage img(
        owned->pixels.data(), owned->width, owned->height, owned->stride, QImage::Format_Indexed8,
        [](void* p) { delete static_cast<GreyBitmap*>(p); }, owned);
    img.setColorTable(greyTable());
    return img;
}

}  // namespace ov
