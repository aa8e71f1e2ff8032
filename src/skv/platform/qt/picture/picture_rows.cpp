#include "skv/platform/qt/picture/picture_rows.h"

#include <cstring>

namespace skv {

PictureRows::PictureRows(const QImage& picture)
    : picture_(picture),
      direct_(picture.format() == QImage::Format_RGB32 ||
              picture.format() == QImage::Format_ARGB32_Premultiplied),
      converted_(static_cast<std::size_t>(picture.width())) {}

const std::uint32_t* PictureRows::row(int y) {
    if (direct_)
        return reinterpret_cast<const std::uint32_t*>(picture_.constScanLine(y));
    // A one-row view in the picture's own format, converted alone.
    QImage line(picture_.constScanLine(y), picture_.width(), 1, picture_.bytesPerLine(),
                picture_.format());
    line.setColorTable(picture_.colorTable());
    const QImage rgb = line.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::memcpy(converted_.data(), rgb.constScanLine(0), converted_.size() * 4);
    return converted_.data();
}

}  // namespace skv
