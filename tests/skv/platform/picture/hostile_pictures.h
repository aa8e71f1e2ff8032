#pragma once
// Small hostile picture files, made by the tests: headers that declare far
// more pixels than they carry, and real pictures cut off or damaged.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>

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

inline void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A real PNG whose header is rewritten to width x height: the compressed
// data stays a few hundred bytes (the CRC of the header is not fixed, which
// only matters to a decoder that gets that far).
inline std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string png = encodePicture(gradientPicture(16, 16), "png");
    putBe32(png, 16, width);
    putBe32(png, 20, height);
    return png;
}

// A real baseline JPEG whose frame header declares width x height, cut
// right after the start of its scan data: a few hundred bytes.
inline std::string jpegHeaderDeclaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg = encodePicture(gradientPicture(16, 16), "jpeg", 90);
    const std::size_t sof = jpeg.find("\xFF\xC0", 2);
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width);
    const std::size_t sos = jpeg.find("\xFF\xDA", sof);
    const std::size_t sosLength =
        static_cast<unsigned char>(jpeg[sos + 2]) << 8 | static_cast<unsigned char>(jpeg[sos + 3]);
    return jpeg.substr(0, sos + 2 + sosLength + 16);
}

// A 4 x 2 GIF with a palette of four colours (Qt writes no GIF).
inline std::string tinyGif() {
    const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf2,
                                   0x04, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00,
                                   0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
                                   0x03, 0x06, 0x18, 0x23, 0x01, 0x11, 0x24, 0x01, 0x00, 0x3b};
    return {reinterpret_cast<const char*>(bytes), sizeof bytes};
}

inline std::string cutInHalf(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// Scrambles 200 bytes in the middle and keeps the rest, end mark included.
inline std::string damagedInTheMiddle(std::string bytes) {
    const std::size_t mid = bytes.size() / 2;
    for (std::size_t i = mid; i < mid + 200 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) * 7 + 13);
    return bytes;
}

}  // namespace skvtest
