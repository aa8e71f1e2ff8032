#include "skv/platform/linux/wallpaper/scale_down.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace skv {

namespace {

// Source rows converted at once: a band of an 11000-pixel wide picture takes
// under a megabyte.
constexpr int kBandRows = 16;

// Sums of the source pixels that fall into one row of target pixels.
class RowSums {
  public:
    RowSums(const std::vector<int>& targetColumn, int width)
        : targetColumn_(targetColumn),
          sums_(static_cast<std::size_t>(width) * 3),
          columns_(static_cast<std::size_t>(width)) {
        for (const int c : targetColumn) ++columns_[static_cast<std::size_t>(c)];
    }

    void add(const QRgb* line) {
        for (std::size_t x = 0; x < targetColumn_.size(); ++x) {
            std::uint64_t* sum = &sums_[static_cast<std::size_t>(targetColumn_[x]) * 3];
            sum[0] += static_cast<std::uint64_t>(qRed(line[x]));
            sum[1] += static_cast<std::uint64_t>(qGreen(line[x]));
            sum[2] += static_cast<std::uint64_t>(qBlue(line[x]));
        }
        ++rows_;
    }

    // Writes the averages into out and starts again.
    void flush(QRgb* out) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::uint64_t n = static_cast<std::uint64_t>(columns_[c]) * rows_;
            const std::uint64_t* sum = &sums_[c * 3];
            out[c] = n == 0 ? qRgb(0, 0, 0)
                            : qRgb(static_cast<int>((sum[0] + n / 2) / n),
                                   static_cast<int>((sum[1] + n / 2) / n),
                                   static_cast<int>((sum[2] + n / 2) / n));
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        rows_ = 0;
    }

  private:
    const std::vector<int>& targetColumn_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> columns_;
    std::uint64_t rows_ = 0;
};

}  // namespace

QImage scaledDownInBands(const QImage& picture, int width, int height) {
    const int sourceWidth = picture.width();
    const int sourceHeight = picture.height();
    width = std::clamp(width, 1, std::max(1, sourceWidth));
    height = std::clamp(height, 1, std::max(1, sourceHeight));
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull() || picture.isNull())
        return out;
    std::vector<int> targetColumn(static_cast<std::size_t>(sourceWidth));
    for (int x = 0; x < sourceWidth; ++x)
        targetColumn[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(x) * width / sourceWidth);
    RowSums sums(targetColumn, width);
    int targetRow = 0;
    for (int top = 0; top < sourceHeight; top += kBandRows) {
        const int rows = std::min(kBandRows, sourceHeight - top);
        // A view of the band's rows in the picture's own format, then a
        // band-sized 32-bit copy; colours over transparency come out as if
        // drawn on black.
        QImage band(picture.constScanLine(top), sourceWidth, rows, picture.bytesPerLine(),
                    picture.format());
        band.setColorTable(picture.colorTable());
        const QImage rgb = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows; ++r) {
            const int row =
                static_cast<int>(static_cast<std::int64_t>(top + r) * height / sourceHeight);
            if (row != targetRow) {
                sums.flush(reinterpret_cast<QRgb*>(out.scanLine(targetRow)));
                targetRow = row;
            }
            sums.add(reinterpret_cast<const QRgb*>(rgb.constScanLine(r)));
        }
    }
    sums.flush(reinterpret_cast<QRgb*>(out.scanLine(targetRow)));
    return out;
}

}  // namespace skv
