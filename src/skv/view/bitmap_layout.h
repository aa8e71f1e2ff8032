#pragma once
// The layout of a 24-bit Windows bitmap file written a row at a time: its
// header, where each row goes (the file holds them bottom to top) and a
// row's bytes. Pure computation; the caller does the writing.

#include <array>
#include <cstdint>
#include <vector>

namespace skv::view {

inline constexpr std::size_t kBitmapHeaderBytes = 54;

// Bytes of one stored row: three a pixel, padded to a multiple of four.
std::size_t bitmapRowBytes(int width);
// File header and information header for width x height at 24 bits.
std::array<std::uint8_t, kBitmapHeaderBytes> bitmapHeader(int width, int height);
// Where row y (0 the top row) starts in the file.
std::uint64_t bitmapRowOffset(int width, int height, int y);
// Row y's bytes (blue, green, red) from 0xAARRGGBB words, padding zeroed.
void packBitmapRow(const std::uint32_t* row, int width, std::vector<std::uint8_t>& out);

}  // namespace skv::view
