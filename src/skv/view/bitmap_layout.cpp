#include "skv/view/bitmap_layout.h"

namespace skv::view {

namespace {

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::size_t bitmapRowBytes(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

std::array<std::uint8_t, kBitmapHeaderBytes> bitmapHeader(int width, int height) {
    std::array<std::uint8_t, kBitmapHeaderBytes> h{};
    const std::uint64_t data = bitmapRowBytes(width) * static_cast<std::uint64_t>(height);
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], static_cast<std::uint32_t>(kBitmapHeaderBytes + data));
    put32(&h[10], kBitmapHeaderBytes);
    put32(&h[14], 40);
    put32(&h[18], static_cast<std::uint32_t>(width));
    put32(&h[22], static_cast<std::uint32_t>(height));  // positive: bottom row first
    h[26] = 1;                                          // planes
    h[28] = 24;                                         // bits a pixel
    put32(&h[34], static_cast<std::uint32_t>(data));
    put32(&h[38], 2835);  // 72 dots an inch
    put32(&h[42], 2835);
    return h;
}

std::uint64_t bitmapRowOffset(int width, int height, int y) {
    return kBitmapHeaderBytes + bitmapRowBytes(width) * static_cast<std::uint64_t>(height - 1 - y);
}

void packBitmapRow(const std::uint32_t* row, int width, std::vector<std::uint8_t>& out) {
    out.assign(bitmapRowBytes(width), 0);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        out[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(p);
        out[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(p >> 8);
        out[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(p >> 16);
    }
}

}  // namespace skv::view
