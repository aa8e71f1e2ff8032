#pragma once
// Reading whole pages of a Jet file by number, with the page size and the
// offsets of the page layouts that differ between Jet 3 and Jet 4.

#include <cstdint>
#include <string>
#include <vector>

namespace dbengine::jet {

using Page = std::vector<unsigned char>;

// Where the two versions keep the fields the writer touches.
struct PageLayout {
    bool jet3 = false;
    std::size_t pageSize = 4096;
    // Data pages: the row count, then one 2-byte offset per row.
    int rowCountAt = 12;
    // Index pages: previous/next leaf, child tail, prefix length, entry
    // bitmap, first entry.
    int indexPrevAt = 12;
    int indexNextAt = 16;
    int indexTailAt = 20;
    int indexPrefixAt = 24;
    int indexMaskAt = 0x1b;
    int indexEntriesAt = 0x1e0;

    static PageLayout forVersion(bool jet3);
};

class PageFile {
  public:
    // Opens the file read only; 3024 when missing, 3051 when unreadable,
    // 3343 when its header is not a Jet header.
    explicit PageFile(const std::string& path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& path() const { return path_; }
    const PageLayout& layout() const { return layout_; }
    std::size_t pageSize() const { return layout_.pageSize; }
    std::uint32_t pageCount() const { return pageCount_; }
    // Page n in full; 3049 when it lies outside the file.
    Page read(std::uint32_t n) const;

  private:
    std::string path_;
    int fd_ = -1;
    PageLayout layout_;
    std::uint32_t pageCount_ = 0;
};

inline std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace dbengine::jet
