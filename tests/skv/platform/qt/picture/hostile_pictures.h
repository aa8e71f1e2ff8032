#pragma once
// Small hostile picture files made with Qt's image writers, on top of the
// byte-level ones every system's tests share.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>

#include "skv/platform/common/picture/hostile_picture_bytes.h"

namespace skvtest {

inline std::string encodePicture(const QImage& img, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, quality);
    return bytes.toStdString();
}

// Many colours, so damage and cut-offs show in every format.
inline QImage gradientPicture(int w = 200, int h = 150) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
    }
    return img;
}

inline std::string progressiveJpeg(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(img);
    return bytes.toStdString();
}

inline std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    return pngDeclaring(encodePicture(gradientPicture(16, 16), "png"), width, height);
}

inline std::string jpegHeaderDeclaring(std::uint16_t width, std::uint16_t height) {
    return jpegHeaderDeclaring(encodePicture(gradientPicture(16, 16), "jpeg", 90), width, height);
}

inline std::string progressiveJpegWithExtraScans(const QImage& img, int extra) {
    return withLastScanRepeated(progressiveJpeg(img), extra);
}

// The shared cases' pictures, written by Qt.
class QtPictureMaker : public PictureMaker {
  public:
    std::string gradient(const char* format, int w, int h, int quality) override {
        return encodePicture(gradientPicture(w, h), format, quality);
    }
    std::string progressiveJpeg(int w, int h) override {
        return skvtest::progressiveJpeg(gradientPicture(w, h));
    }
};

}  // namespace skvtest
