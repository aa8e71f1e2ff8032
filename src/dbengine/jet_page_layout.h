#pragma once
// Where Jet 3 and Jet 4 keep the page fields the writer touches, and whole
// pages of a JetPageFile as buffers.

#include <cstdint>
#include <vector>

#include "jet_page_file.h"

namespace dbengine::jet {

using Page = std::vector<unsigned char>;

struct PageLayout {
    bool jet3 = false;
    unsigned codePage = 0;  // of Jet 3 text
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
};

PageLayout layoutOf(const JetPageFile& file);
Page readPage(const JetPageFile& file, std::uint32_t n);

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
