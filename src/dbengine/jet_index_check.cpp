#include "jet_index_check.h"

#include <map>

#include "jet_index_keys.h"
#include "jet_index_tree.h"
#include "jet_rows.h"

namespace dbengine::jet {

std::vector<std::string> checkTableIndexes(const JetPageFile& file, const TableLayout& table) {
    const PageLayout& layout = layoutOf(file);
    std::vector<std::string> problems;
    std::map<std::string, RowFields> rows;  // by the row id bytes of their entries
    forEachLiveRow(file, table, [&](const RowId& id, const std::string& bytes) {
        auto fields = splitRow(layout, table, bytes);
        if (!fields)
            problems.push_back("row " + std::to_string(id.row) + " of page " +
                               std::to_string(id.page) + " is not laid out as its table describes");
        else
            rows.emplace(rowIdBytes(id.page, id.row), std::move(*fields));
        return true;
    });
    for (const RealIndex& index : table.indexes) {
        const std::string name = "index " + index.name + ": ";
        std::vector<std::string> walkProblems;
        const auto leaves = indexLeaves(
            layout, [&](std::uint32_t n) { return readPage(file, n); }, file.pageCount(),
            index.rootPage, walkProblems);
        for (const auto& p : walkProblems) problems.push_back(name + p);
        std::map<std::string, std::string> keyOfRow;
        std::map<std::string, int> keyCount;
        const std::string* previous = nullptr;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const Leaf& leaf = leaves[i];
            const std::uint32_t prev = i == 0 ? 0 : leaves[i - 1].page;
            const std::uint32_t next = i + 1 == leaves.size() ? 0 : leaves[i + 1].page;
            if (leaf.content.prev != prev || leaf.content.next != next)
                problems.push_back(name + "leaf " + std::to_string(leaf.page) +
                                   " is not linked to its neighbours");
            for (const std::string& e : leaf.content.entries) {
                if (previous != nullptr && !(*previous < e))
                    problems.push_back(name + "entries out of order on leaf " +
                                       std::to_string(leaf.page));
                previous = &e;
                if (e.size() < kEntryRowIdSize) {
                    problems.push_back(name + "an entry too short");
                    continue;
                }
                const std::string id = e.substr(e.size() - kEntryRowIdSize);
                const std::string key = e.substr(0, e.size() - kEntryRowIdSize);
                if (!keyOfRow.emplace(id, key).second)
                    problems.push_back(name + "two entries for one row");
                ++keyCount[key];
            }
        }
        for (const auto& [id, fields] : rows) {
            const RowKey key = rowKey(layout, table, index, fields);
            const auto it = keyOfRow.find(id);
            if (it == keyOfRow.end()) {
                if (!((index.flags & 0x02) && key.allNull))
                    problems.push_back(name + "a live row without an entry");
                continue;
            }
            if (key.problem == KeyProblem::None && key.bytes != it->second)
                problems.push_back(name + "an entry whose key is not its row's key");
            if (index.unique() && keyCount[it->second] > 1)
                problems.push_back(name + "a key held twice in a unique index");
        }
        for (const auto& [id, key] : keyOfRow) {
            if (!rows.count(id))
                problems.push_back(name + "an entry for a row that is not there");
        }
    }
    return problems;
}

std::vector<std::uint32_t> unexpectedlyChangedPages(const JetPageFile& before,
                                                    const JetPageFile& after,
                                                    const std::set<std::uint32_t>& changed) {
    std::vector<std::uint32_t> out;
    if (before.pageCount() != after.pageCount()) {
        out.push_back(std::min(before.pageCount(), after.pageCount()));
        return out;
    }
    for (std::uint32_t n = 0; n < before.pageCount(); ++n) {
        if (!changed.count(n) && readPage(before, n) != readPage(after, n))
            out.push_back(n);
    }
    return out;
}

}  // namespace dbengine::jet
