#include "jet_index_tree.h"

#include <set>

namespace dbengine::jet {

namespace {

constexpr int kMaxDepth = 8;

struct Walk {
    const PageLayout& layout;
    const PageSource& read;
    std::uint32_t pageCount;
    std::vector<std::string>& problems;
    std::vector<Leaf> leaves;
    std::set<std::uint32_t> seen;

    void visit(std::uint32_t page, int depth, bool isRoot, const std::string* parentEntry) {
        const std::string where = "index page " + std::to_string(page);
        if (depth > kMaxDepth || page == 0 || page >= pageCount || !seen.insert(page).second) {
            problems.push_back(where + " is outside the file, repeated or too deep");
            return;
        }
        const auto content = readIndexPage(layout, read(page));
        if (!content) {
            problems.push_back(where + ": its bitmap, prefix or free space is inconsistent");
            return;
        }
        if (content->leaf) {
            if (parentEntry != nullptr &&
                (content->entries.empty() ||
                 parentEntry->substr(0, parentEntry->size() - kEntryChildSize) !=
                     content->entries.back())) {
                problems.push_back(where + ": its parent entry is not its last entry");
            }
            leaves.push_back({page, *content, isRoot});
            return;
        }
        std::uint32_t lastChild = 0;
        for (const std::string& e : content->entries) {
            if (e.size() < kEntryRowIdSize + kEntryChildSize) {
                problems.push_back(where + ": a node entry too short");
                return;
            }
            lastChild = childOf(e);
            visit(lastChild, depth + 1, false, &e);
        }
        if (content->tail != 0 && content->tail != lastChild)
            visit(content->tail, depth + 1, false, nullptr);
    }
};

}  // namespace

std::vector<Leaf> indexLeaves(const PageLayout& layout, const PageSource& read,
                              std::uint32_t pageCount, std::uint32_t root,
                              std::vector<std::string>& problems) {
    Walk walk{layout, read, pageCount, problems, {}, {}};
    walk.visit(root, 0, true, nullptr);
    return std::move(walk.leaves);
}

}  // namespace dbengine::jet
