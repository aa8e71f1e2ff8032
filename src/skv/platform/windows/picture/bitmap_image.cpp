#include "skv/platform/windows/picture/bitmap_image.h"

#include <cstring>
#include <limits>
#include <new>

namespace skv {

namespace {

void putLe16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putLe32(unsigned char* at, std::uint32_t value) {
    putLe16(at, value & 0xFFFF);
    putLe16(at + 2, value >> 16);
}

}  // namespace

BitmapImage BitmapImage::allocate(std::uint32_t width, std::uint32_t height) {
    BitmapImage image;
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return image;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = stride * height;
    const std::uint64_t size = kHeaderBytes + pixelBytes;
    if (size > std::numeric_limits<std::uint32_t>::max())
        return image;
    // Left uninitialised: the decoder writes every row.
    image.bytes_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
    if (image.bytes_ == nullptr)
        return image;
    image.size_ = static_cast<std::size_t>(size);
    image.stride_ = static_cast<std::size_t>(stride);
    image.width_ = width;
    image.height_ = height;

    unsigned char* h = image.bytes_.get();
    std::memset(h, 0, kHeaderBytes);
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, static_cast<std::uint32_t>(size));
    putLe32(h + 10, kHeaderBytes);
    putLe32(h + 14, 40);  // information header
    putLe32(h + 18, width);
    putLe32(h + 22, height);  // positive: rows from the bottom up
    putLe16(h + 26, 1);       // planes
    putLe16(h + 28, 24);      // bits a pixel
    putLe32(h + 34, static_cast<std::uint32_t>(pixelBytes));
    putLe32(h + 38, 2835);  // 72 dots an inch
    putLe32(h + 42, 2835);
    return image;
}

std::uint32_t BitmapImage::rgb(std::uint32_t x, std::uint32_t y) const {
    const unsigned char* p = row(y) + static_cast<std::size_t>(x) * 3;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace skv
