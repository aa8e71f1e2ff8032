#pragma once
// A decoded picture held as the Windows bitmap file it is written as: the
// file and information headers, then 24-bit rows from the bottom up, each
// padded to four bytes. The decoder fills the rows in place, so writing the
// file needs no second copy of the picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace skv {

class BitmapImage {
  public:
    static constexpr std::size_t kHeaderBytes = 14 + 40;

    BitmapImage() = default;

    // Room for a picture of width x height with its headers written; an
    // empty picture when the memory cannot be had or the file would exceed
    // what a bitmap's 32-bit sizes can say.
    static BitmapImage allocate(std::uint32_t width, std::uint32_t height);

    bool empty() const { return bytes_ == nullptr; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t stride() const { return stride_; }

    // The row that shows y pixels below the top: blue, green, red for each
    // pixel, then the padding (zero).
    unsigned char* row(std::uint32_t y) {
        return bytes_.get() + kHeaderBytes + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    }
    const unsigned char* row(std::uint32_t y) const {
        return bytes_.get() + kHeaderBytes + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    }
    // The red, green and blue of a pixel as 0xRRGGBB.
    std::uint32_t rgb(std::uint32_t x, std::uint32_t y) const;

    // The whole bitmap file.
    std::string_view file() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }

  private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t stride_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace skv
