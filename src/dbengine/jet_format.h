#pragma once
// Numbers of the Jet file format that several parts of the reader share:
// page kinds, column types and the row directory's flag bits.

#include <cstdint>

namespace dbengine::jet {

// The first byte of every page but the header page.
enum PageKind : unsigned char {
    kPageHeader = 0x00,
    kPageData = 0x01,
    kPageTableDefinition = 0x02,
    kPageIndexNode = 0x03,
    kPageIndexLeaf = 0x04,
    kPageUsageMap = 0x05,
};

// A column's type byte in its definition record.
enum ColumnKind : int {
    kColBool = 0x01,
    kColByte = 0x02,
    kColInt = 0x03,
    kColLong = 0x04,
    kColMoney = 0x05,
    kColFloat = 0x06,
    kColDouble = 0x07,
    kColDateTime = 0x08,
    kColBinary = 0x09,
    kColText = 0x0a,
    kColOle = 0x0b,
    kColMemo = 0x0c,
    kColGuid = 0x0f,
    kColNumeric = 0x10,
    kColComplex = 0x12,
};

// A row directory entry: the row's start within its page and two flags.
constexpr std::uint16_t kRowOffsetMask = 0x1fff;
constexpr std::uint16_t kRowDeleted = 0x8000;   // the row is gone, or is the target of a move
constexpr std::uint16_t kRowOverflow = 0x4000;  // the row holds a pointer to where it moved

inline std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace dbengine::jet
