#pragma once
// Small hostile picture files for the picture converters' tests on every
// system: headers that declare far more pixels than they carry, real
// pictures cut off or damaged, and the downloads an update is given. The
// pictures themselves come from the encoder each test program brings
// (Qt's image writers on Linux, the Windows Imaging Component on Windows).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace skvtest {

// Writes the gradient picture of the tests (many colours, so damage and
// cut-offs show in every format).
class PictureMaker {
  public:
    virtual ~PictureMaker() = default;
    // The picture of w x h in "png", "jpeg" or "bmp"; quality -1 is the
    // encoder's default.
    virtual std::string gradient(const char* format, int w, int h, int quality = -1) = 0;
    // A progressive JPEG of w x h.
    virtual std::string progressiveJpeg(int w, int h) = 0;
};

inline void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A real PNG whose header is rewritten to width x height: the compressed
// data stays a few hundred bytes (the CRC of the header is not fixed, which
// only matters to a decoder that gets that far).
inline std::string pngDeclaring(std::string png, std::uint32_t width, std::uint32_t height) {
    putBe32(png, 16, width);
    putBe32(png, 20, height);
    return png;
}

// A real baseline JPEG whose frame header declares width x height, cut
// right after the start of its scan data: a few hundred bytes.
inline std::string jpegHeaderDeclaring(std::string jpeg, std::uint16_t width,
                                       std::uint16_t height) {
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

// A 4 x 2 GIF with a palette of four colours: red, blue, lime, red / black,
// red, red, white.
inline std::string tinyGif() {
    const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf2,
                                   0x04, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00,
                                   0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
                                   0x03, 0x06, 0x18, 0x23, 0x01, 0x11, 0x24, 0x01, 0x00, 0x3b};
    return {reinterpret_cast<const char*>(bytes), sizeof bytes};
}

// A GIF of width x height in colour 1 (red on a black and red palette),
// coded without compression: 9-bit literal codes, a clear code every 254.
// With restorePrevious its one frame asks for "restore previous" disposal.
inline std::string plainGif(int width, int height, bool restorePrevious) {
    auto le16 = [](int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\xF0\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xFF\x00\x00", 6);  // black, red
    gif += std::string("\x21\xF9\x04", 3) + static_cast<char>(restorePrevious ? 3 << 2 : 0) +
           std::string(4, '\0');
    gif += '\x2C';  // image descriptor: at 0, 0, the whole screen, no palette
    gif += le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
    gif += '\x08';  // LZW minimum code size: 9-bit codes
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    for (std::int64_t i = 0; i < pixels; ++i) {
        if (i % 254 == 0)
            put(256);  // clear
        put(1);
    }
    put(257);  // end of information
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        gif += static_cast<char>(n);
        gif += data.substr(at, n);
    }
    return gif + std::string("\x00\x3B", 2);
}

// A progressive JPEG with its last scan repeated `extra` times: each repeat
// costs the decoder a pass over the whole image and adds only a few bytes.
inline std::string withLastScanRepeated(std::string jpeg, int extra) {
    const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
    const std::size_t end = jpeg.rfind("\xFF\xD9");
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string repeats;
    for (int i = 0; i < extra; ++i) repeats += scan;
    return jpeg.insert(end, repeats);
}

// The number of scans (start-of-scan markers outside scan data) of a JPEG
// whose scan data holds no such marker.
inline int jpegScans(const std::string& jpeg) {
    int scans = 0;
    for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
         at = jpeg.find("\xFF\xDA", at + 2))
        ++scans;
    return scans;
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

// One download of an update and whether it must become the wallpaper.
struct DownloadCase {
    std::string name;
    std::string address;
    std::string bytes;
    bool picture;
};

inline void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

// Bombs, cut-off and damaged pictures, which take the invalid-picture path
// before anything large is allocated, and good pictures.
inline std::vector<DownloadCase> hostileDownloads(PictureMaker& maker) {
    const std::string jpeg = maker.gradient("jpeg", 400, 300, 90);
    return {
        {"PngBomb22000", "http://h/sat.png",
         pngDeclaring(maker.gradient("png", 16, 16), 22000, 22000), false},
        {"JpegBomb16000", "http://h/sat.jpg",
         jpegHeaderDeclaring(maker.gradient("jpeg", 16, 16, 90), 16000, 16000), false},
        {"JpegCutOff", "http://h/sat.jpg", cutInHalf(jpeg), false},
        {"JpegDamaged", "http://h/sat.jpg", damagedInTheMiddle(jpeg), false},
        {"GifCutOff", "http://h/sat.gif", tinyGif().substr(0, tinyGif().size() - 4), false},
        {"BmpCutOff", "http://h/sat.gif", cutInHalf(maker.gradient("bmp", 400, 300)), false},
        {"JpegScanBomb", "http://h/sat.jpg",
         withLastScanRepeated(maker.progressiveJpeg(400, 300), 400), false},
        {"GoodJpeg", "http://h/sat.jpg", jpeg, true},
        {"GoodPng", "http://h/sat.png", maker.gradient("png", 400, 300), true},
    };
}

}  // namespace skvtest
