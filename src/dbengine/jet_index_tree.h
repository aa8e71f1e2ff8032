#pragma once
// Walking an index B-tree from its root to its leaves, in key order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jet_index_page.h"
#include "jet_page_layout.h"

namespace dbengine::jet {

using PageSource = std::function<Page(std::uint32_t)>;

struct Leaf {
    std::uint32_t page = 0;
    IndexPage content;
    bool isRoot = false;
};

// The leaves under `root` in key order. Each problem found on the way (a
// page that is no index page, a tree deeper than it can be, a parent entry
// that is not a copy of its leaf's last entry) is added to `problems`.
std::vector<Leaf> indexLeaves(const PageLayout& layout, const PageSource& read,
                              std::uint32_t pageCount, std::uint32_t root,
                              std::vector<std::string>& problems);

}  // namespace dbengine::jet
