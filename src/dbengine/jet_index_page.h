#pragma once
// Index pages (B-tree leaves 0x04 and nodes 0x03): the entries, found
// through the entry bitmap (one bit where each entry ends), the first entry
// in full and the others without the shared prefix; written back with
// bitmap, prefix length and free space rebuilt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet_format.h"
#include "jet_page_layout.h"

namespace dbengine::jet {

// A leaf entry ends with the row it names (3-byte page, big endian, and
// row number); a node entry also with its child page (4 bytes, big endian).
constexpr std::size_t kEntryRowIdSize = 4;
constexpr std::size_t kEntryChildSize = 4;

struct IndexPage {
    bool leaf = true;
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0;
    int prefixLength = 0;
    std::vector<std::string> entries;  // each in full
};

// nullopt when the page is no index page or its bitmap, prefix or
// free-space field do not agree with its entries.
std::optional<IndexPage> readIndexPage(const PageLayout& layout, const Page& page);

// Replaces the page's entries; the prefix length is the common prefix of
// the first and last entry when `sharePrefix`, else 0. False, leaving the
// page alone, when the entries do not fit.
bool writeIndexEntries(const PageLayout& layout, Page& page,
                       const std::vector<std::string>& entries, bool sharePrefix);

// The child page a node entry points to.
std::uint32_t childOf(const std::string& nodeEntry);
// The 4 bytes naming a row in an entry.
std::string rowIdBytes(std::uint32_t page, std::uint8_t row);

}  // namespace dbengine::jet
