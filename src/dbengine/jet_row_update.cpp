#include "jet_row_update.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "jet_index_keys.h"
#include "jet_index_tree.h"
#include "jet_text.h"
#include "jet_text_encode.h"

namespace dbengine::jet {

namespace {

constexpr std::size_t kMaxRowsPerPage = 256;  // row numbers are one byte

class Planner {
  public:
    Planner(const JetPageFile& file, const TableLayout& table) : file_(file), table_(table) {}

    Page& page(std::uint32_t n) {
        auto it = pages_.find(n);
        if (it == pages_.end())
            it = pages_.emplace(n, readPage(file_, n)).first;
        return it->second;
    }
    std::map<std::uint32_t, Page> changed() {
        std::map<std::uint32_t, Page> out;
        for (auto& [n, p] : pages_) {
            if (p != readPage(file_, n))
                out.emplace(n, std::move(p));
        }
        return out;
    }

    [[noreturn]] void refuse(std::int32_t number, const std::string& why) const {
        fail(number, "The record of the table " + quoted(table_.name) + " in " +
                         quoted(file_.path()) + " was not changed: " + why +
                         " The file is left as it was.");
    }

    std::vector<Slot> slots(std::uint32_t n) {
        const auto s = rowSlots(layoutOf(file_), page(n));
        if (!s || !isDataPageOf(page(n), table_.definitionPage))
            refuse(kErrCorrupt, "data page " + std::to_string(n) + " is not laid out as expected.");
        const int lowest = s->empty() ? static_cast<int>(page(n).size()) : s->back().start;
        if (get16(page(n).data() + 2) != lowest - directoryEnd(layoutOf(file_), s->size())) {
            refuse(kErrCorrupt, "the free space noted on data page " + std::to_string(n) +
                                    " does not match its rows.");
        }
        return *s;
    }

    int freeSpace(std::uint32_t n) { return get16(page(n).data() + 2); }

    // Gives row r of page n new bytes and flags, moving the rows behind it.
    void replaceRow(std::uint32_t n, std::size_t r, const std::string& bytes, std::uint16_t flags) {
        const std::vector<Slot> s = slots(n);
        Page& p = page(n);
        const int delta = static_cast<int>(bytes.size()) - s[r].size;
        const int lowest = s.back().start;
        std::memmove(p.data() + lowest - delta, p.data() + lowest,
                     static_cast<std::size_t>(s[r].start - lowest));
        if (delta < 0)
            std::memset(p.data() + lowest, 0, static_cast<std::size_t>(-delta));
        const int start = s[r].start - delta;
        std::memcpy(p.data() + start, bytes.data(), bytes.size());
        const int dir = layoutOf(file_).rowCountAt + 2;
        put16(p.data() + dir + 2 * r, static_cast<unsigned>(start) | flags);
        for (std::size_t i = r + 1; i < s.size(); ++i)
            put16(p.data() + dir + 2 * i, static_cast<unsigned>(s[i].start - delta) | s[i].flags);
        put16(p.data() + 2, static_cast<unsigned>(freeSpace(n) - delta));
    }

    // Appends a row to page n's directory; its number.
    std::uint8_t addRow(std::uint32_t n, const std::string& bytes, std::uint16_t flags) {
        const std::vector<Slot> s = slots(n);
        Page& p = page(n);
        const int lowest = s.empty() ? static_cast<int>(p.size()) : s.back().start;
        const int start = lowest - static_cast<int>(bytes.size());
        std::memcpy(p.data() + start, bytes.data(), bytes.size());
        const int dir = layoutOf(file_).rowCountAt + 2;
        put16(p.data() + dir + 2 * s.size(), static_cast<unsigned>(start) | flags);
        put16(p.data() + layoutOf(file_).rowCountAt, static_cast<unsigned>(s.size() + 1));
        put16(p.data() + 2,
              static_cast<unsigned>(freeSpace(n) - static_cast<int>(bytes.size()) - 2));
        return static_cast<std::uint8_t>(s.size());
    }

    // Another data page of the table with room for a row of `size` bytes.
    std::uint32_t pageWithRoom(std::size_t size, std::uint32_t except1, std::uint32_t except2) {
        for (std::uint32_t n = 1; n < file_.pageCount(); ++n) {
            if (n == except1 || n == except2)
                continue;
            const Page& p = pages_.count(n) ? pages_.at(n) : readPage(file_, n);
            if (!isDataPageOf(p, table_.definitionPage))
                continue;
            const auto s = rowSlots(layoutOf(file_), p);
            if (s && s->size() < kMaxRowsPerPage &&
                get16(p.data() + 2) >= static_cast<int>(size) + 2) {
                slots(n);  // checks its free-space field
                return n;
            }
        }
        refuse(kErrRecordTooLarge,
               "the changed record no longer fits its page, and no other page of the table has " +
                   std::to_string(size) + " bytes free for it (this engine adds no pages).");
    }

  private:
    const JetPageFile& file_;
    const TableLayout& table_;
    std::map<std::uint32_t, Page> pages_;
};

std::string storedField(Planner& plan, const PageLayout& layout, const LayoutColumn& c,
                        const Value& v) {
    const std::string name = quoted(c.name);
    if (c.type == kTypeText) {
        const std::string* text = std::get_if<std::string>(&v);
        if (text == nullptr)
            plan.refuse(kErrDataTypeMismatch, "the field " + name + " takes text only.");
        const auto units = utf16FromUtf8(*text);
        if (!units)
            plan.refuse(kErrDataTypeMismatch, "the text for " + name + " is not valid UTF-8.");
        for (char16_t u : *units) {
            if (u < 0x20 || u == 0x7F)
                plan.refuse(kErrDataTypeMismatch,
                            "the text for " + name + " holds a control character.");
        }
        const auto bytes =
            layout.jet3 ? jet3FromText(*units, layout.codePage) : jet4FromText(*units);
        if (!bytes)
            plan.refuse(kErrDataTypeMismatch,
                        "the text for " + name + " holds a character this file cannot store.");
        if (bytes->size() > static_cast<std::size_t>(c.size))
            plan.refuse(kErrFieldTooSmall, "the text for " + name + " is longer than the field.");
        return *bytes;
    }
    if (c.type == kTypeInt || c.type == kTypeLong) {
        const std::int64_t* n = std::get_if<std::int64_t>(&v);
        const std::int64_t lo = c.type == kTypeInt ? INT16_MIN : INT32_MIN;
        const std::int64_t hi = c.type == kTypeInt ? INT16_MAX : INT32_MAX;
        if (n == nullptr || *n < lo || *n > hi) {
            plan.refuse(kErrDataTypeMismatch, "the value for " + name +
                                                  " is no whole number from " + std::to_string(lo) +
                                                  " to " + std::to_string(hi) + ".");
        }
        std::string out;
        for (int i = 0; i < (c.type == kTypeInt ? 2 : 4); ++i)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(*n) >> (8 * i)) & 0xFF));
        return out;
    }
    plan.refuse(kErrNotSupported,
                "this engine changes only text and whole-number fields, not " + name + ".");
}

void applyChange(Planner& plan, const PageLayout& layout, RowFields& f, const LayoutColumn& c,
                 const Value& v) {
    if (c.fixed && c.fixedOffset + c.size > static_cast<int>(f.fixedPart.size()))
        plan.refuse(kErrNotSupported,
                    "the stored record predates the field " + quoted(c.name) + ".");
    if (!c.fixed && c.varIndex >= static_cast<int>(f.variable.size()))
        plan.refuse(kErrNotSupported,
                    "the stored record predates the field " + quoted(c.name) + ".");
    if (c.number / 8 >= static_cast<int>(f.nullMask.size()))
        plan.refuse(kErrNotSupported,
                    "the stored record predates the field " + quoted(c.name) + ".");
    if (isNull(v)) {
        f.setPresent(c.number, false);
        if (!c.fixed)
            f.variable[static_cast<std::size_t>(c.varIndex)].clear();
        return;
    }
    const std::string bytes = storedField(plan, layout, c, v);
    f.setPresent(c.number, true);
    if (c.fixed)
        f.fixedPart.replace(static_cast<std::size_t>(c.fixedOffset), bytes.size(), bytes);
    else
        f.variable[static_cast<std::size_t>(c.varIndex)] = bytes;
}

std::string describeKeyProblem(const RowKey& key, const RealIndex& index) {
    const std::string column = key.column ? quoted(key.column->name) : std::string("a key column");
    switch (key.problem) {
        case KeyProblem::SortOrder:
            return "the index " + quoted(index.name) + " sorts the text of " + column +
                   " in another order than General, which this engine does not write.";
        case KeyProblem::Character:
            return "the new key of the index " + quoted(index.name) + " in " + column +
                   " holds a character whose sort code this engine does not write (it writes "
                   "letters, digits, blanks and the full stop).";
        default:
            return "the index " + quoted(index.name) +
                   " has a key column of a type this engine "
                   "does not write.";
    }
}

void updateIndex(Planner& plan, const JetPageFile& file, const RealIndex& index,
                 const std::string& rowId, const std::string& newKey) {
    const PageLayout& layout = layoutOf(file);
    std::vector<std::string> problems;
    std::vector<Leaf> leaves = indexLeaves(
        layout, [&](std::uint32_t n) { return plan.page(n); }, file.pageCount(), index.rootPage,
        problems);
    if (!problems.empty() || leaves.empty())
        plan.refuse(kErrCorrupt, "the index " + quoted(index.name) + " is damaged: " +
                                     (problems.empty() ? "no leaves" : problems.front()) + ".");
    const std::string newEntry = newKey + rowId;
    std::size_t oldLeaf = leaves.size();
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        auto& entries = leaves[i].content.entries;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->size() < kEntryRowIdSize)
                continue;
            const std::string key = it->substr(0, it->size() - kEntryRowIdSize);
            if (it->compare(it->size() - kEntryRowIdSize, kEntryRowIdSize, rowId) == 0) {
                oldLeaf = i;
            } else if (index.unique() && key == newKey) {
                fail(kErrDuplicateKey,
                     "The changes you requested to the table were not successful because they "
                     "would create duplicate values in the index " +
                         quoted(index.name) + " of " + quoted(file.path()) +
                         "; the file is left as it was.");
            }
        }
    }
    if (oldLeaf == leaves.size())
        plan.refuse(kErrCorrupt, "the index " + quoted(index.name) + " has no entry for it.");
    std::size_t newLeaf = leaves.size() - 1;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (!leaves[i].content.entries.empty() && leaves[i].content.entries.back() > newEntry) {
            newLeaf = i;
            break;
        }
    }
    std::vector<std::size_t> touched{oldLeaf};
    if (newLeaf != oldLeaf)
        touched.push_back(newLeaf);
    std::vector<std::string> lastBefore;
    for (std::size_t i : touched) lastBefore.push_back(leaves[i].content.entries.back());
    auto& oldEntries = leaves[oldLeaf].content.entries;
    oldEntries.erase(std::find_if(oldEntries.begin(), oldEntries.end(), [&](const std::string& e) {
        return e.size() >= kEntryRowIdSize &&
               e.compare(e.size() - kEntryRowIdSize, kEntryRowIdSize, rowId) == 0;
    }));
    auto& newEntries = leaves[newLeaf].content.entries;
    newEntries.insert(std::lower_bound(newEntries.begin(), newEntries.end(), newEntry), newEntry);
    for (std::size_t k = 0; k < touched.size(); ++k) {
        const Leaf& leaf = leaves[touched[k]];
        if (!leaf.isRoot &&
            (leaf.content.entries.empty() || leaf.content.entries.back() != lastBefore[k])) {
            plan.refuse(kErrNotSupported,
                        "the entry of the index " + quoted(index.name) +
                            " would change the last entry of leaf page " +
                            std::to_string(leaf.page) +
                            ", and with it the entry of its parent page, which this engine "
                            "does not rewrite.");
        }
        if (!writeIndexEntries(layout, plan.page(leaf.page), leaf.content.entries,
                               leaf.content.prefixLength > 0)) {
            plan.refuse(kErrNotSupported, "leaf page " + std::to_string(leaf.page) +
                                              " of the index " + quoted(index.name) +
                                              " has no room for the new entry, and this engine "
                                              "does not split index pages.");
        }
    }
}

}  // namespace

RowId homeOfRow(const JetPageFile& file, const TableLayout& table, std::uint32_t page,
                std::uint16_t row) {
    const PageLayout& layout = layoutOf(file);
    const Page p = readPage(file, page);
    const auto s = rowSlots(layout, p);
    // A live row, or a live pointer to a moved one, is the home itself.
    if (s && isDataPageOf(p, table.definitionPage) && row < s->size() &&
        ((*s)[row].flags & kRowDeleted) == 0) {
        return {page, static_cast<std::uint8_t>(row)};
    }
    for (std::uint32_t n = 1; n < file.pageCount(); ++n) {
        const Page q = readPage(file, n);
        if (!isDataPageOf(q, table.definitionPage))
            continue;
        const auto qs = rowSlots(layout, q);
        for (std::size_t r = 0; qs && r < qs->size(); ++r) {
            const Slot& slot = (*qs)[r];
            if ((slot.flags & kRowOverflow) && !(slot.flags & kRowDeleted) && slot.size >= 4 &&
                movedTo(q, slot) == RowId{page, static_cast<std::uint8_t>(row)}) {
                return {n, static_cast<std::uint8_t>(r)};
            }
        }
    }
    fail(kErrRecordDeleted, "The current record of the table " + quoted(table.name) +
                                " is no longer in " + quoted(file.path()) + ".");
}

std::map<std::uint32_t, Page> planRowUpdate(const JetPageFile& file, const TableLayout& table,
                                            RowId home, const std::vector<FieldChange>& changes) {
    const PageLayout& layout = layoutOf(file);
    Planner plan(file, table);
    std::vector<Slot> homeSlots = plan.slots(home.page);
    if (home.row >= homeSlots.size() || (homeSlots[home.row].flags & kRowDeleted))
        fail(kErrRecordDeleted, "The current record of the table " + quoted(table.name) +
                                    " is no longer in " + quoted(file.path()) + ".");
    const bool moved = (homeSlots[home.row].flags & kRowOverflow) != 0;
    RowId data = home;
    if (moved) {
        const Page& hp = plan.page(home.page);
        data = movedTo(hp, homeSlots[home.row]);
        if (data.page == 0 || data.page >= file.pageCount())
            plan.refuse(kErrCorrupt, "its pointer leads outside the file.");
    }
    std::vector<Slot> dataSlots = plan.slots(data.page);
    if (data.row >= dataSlots.size())
        plan.refuse(kErrCorrupt, "its pointer leads nowhere.");
    const Slot slot = dataSlots[data.row];
    const Page& dp = plan.page(data.page);
    const std::string oldRow(reinterpret_cast<const char*>(dp.data() + slot.start),
                             static_cast<std::size_t>(slot.size));
    const auto oldFields = splitRow(layout, table, oldRow);
    if (!oldFields)
        plan.refuse(kErrCorrupt, "it is not laid out as its table describes.");
    RowFields fields = *oldFields;
    for (const FieldChange& change : changes) {
        const LayoutColumn* c = table.columnNamed(change.column);
        if (c == nullptr)
            fail(kErrItemNotFound, "Item " + quoted(change.column) +
                                       " not found in this collection: the table " +
                                       quoted(table.name) + " has no such column.");
        applyChange(plan, layout, fields, *c, change.value);
    }
    const auto newRow = joinRow(layout, fields);
    if (!newRow)
        plan.refuse(kErrRecordTooLarge,
                    "the changed record would reach 256 bytes, which this "
                    "engine does not write in this older file format.");
    if (static_cast<int>(newRow->size()) + 64 > static_cast<int>(file.pageSize()))
        plan.refuse(kErrRecordTooLarge, "the changed record is too large for a page.");

    // The indexes first: their refusals come before any data page is planned.
    const std::string rowId = rowIdBytes(home.page, home.row);
    for (const RealIndex& index : table.indexes) {
        const RowKey before = rowKey(layout, table, index, *oldFields);
        const RowKey after = rowKey(layout, table, index, fields);
        if (after.problem != KeyProblem::None) {
            plan.refuse(
                after.problem == KeyProblem::Character ? kErrNotSupported : kErrNotSupported,
                describeKeyProblem(after, index));
        }
        if (before.problem == KeyProblem::None && before.bytes == after.bytes)
            continue;
        if ((index.flags & 0x02) && (before.allNull || after.allNull))
            plan.refuse(kErrNotSupported, "the index " + quoted(index.name) +
                                              " leaves out Null keys, which this engine does not "
                                              "add or remove.");
        updateIndex(plan, file, index, rowId, after.bytes);
    }

    const int grow = static_cast<int>(newRow->size()) - slot.size;
    if (grow <= plan.freeSpace(data.page)) {
        plan.replaceRow(data.page, data.row, *newRow, slot.flags);
    } else {
        const std::uint32_t target = plan.pageWithRoom(newRow->size(), home.page, data.page);
        const std::uint8_t row = plan.addRow(target, *newRow, kRowDeleted);
        const std::string pointer{static_cast<char>(row), static_cast<char>(target & 0xFF),
                                  static_cast<char>((target >> 8) & 0xFF),
                                  static_cast<char>((target >> 16) & 0xFF)};
        plan.replaceRow(home.page, home.row, pointer, kRowOverflow);
    }
    return plan.changed();
}

}  // namespace dbengine::jet
