#include "jet_rows.h"

#include "errors.h"
#include "jet_text.h"

namespace dbengine::jet {

namespace {

constexpr int kMaxMoveHops = 4;

bool tableHasVariableColumns(const TableLayout& table) {
    for (const auto& c : table.columns) {
        if (!c.fixed)
            return true;
    }
    return false;
}

[[noreturn]] void damagedRows(const JetPageFile& file, const TableLayout& table, std::uint32_t page,
                              const std::string& what) {
    fail(kErrCorrupt, "The Jet database " + quoted(file.path()) + " is damaged: " + what +
                          " (table " + quoted(table.name) + ", page " + std::to_string(page) +
                          ").");
}

}  // namespace

int directoryEnd(const PageLayout& layout, std::size_t rowCount) {
    return layout.rowCountAt + 2 + static_cast<int>(rowCount) * 2;
}

std::optional<std::vector<Slot>> rowSlots(const PageLayout& layout, const Page& page) {
    const std::size_t count = get16(page.data() + layout.rowCountAt);
    const int dirEnd = directoryEnd(layout, count);
    if (dirEnd > static_cast<int>(page.size()))
        return std::nullopt;
    std::vector<Slot> slots(count);
    int end = static_cast<int>(page.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t raw = get16(page.data() + layout.rowCountAt + 2 + 2 * i);
        const int start = raw & kRowOffsetMask;
        if (start < dirEnd || start > end)
            return std::nullopt;
        slots[i] = {start, end - start, static_cast<std::uint16_t>(raw & ~kRowOffsetMask)};
        end = start;
    }
    return slots;
}

bool isDataPageOf(const Page& page, std::uint32_t definitionPage) {
    return page[0] == kPageData && get32(page.data() + 4) == definitionPage;
}

RowId movedTo(const Page& page, const Slot& slot) {
    const unsigned char* p = page.data() + slot.start;
    return {static_cast<std::uint32_t>(p[1] | (p[2] << 8) | (p[3] << 16)), p[0]};
}

void forEachLiveRow(const JetPageFile& file, const TableLayout& table,
                    const std::function<bool(const RowId&, const std::string&)>& visit) {
    const PageLayout& layout = layoutOf(file);
    for (std::uint32_t n = 1; n < file.pageCount(); ++n) {
        const Page page = readPage(file, n);
        if (!isDataPageOf(page, table.definitionPage))
            continue;
        const auto slots = rowSlots(layout, page);
        if (!slots)
            damagedRows(file, table, n, "a row directory that does not fit its page");
        for (std::size_t r = 0; r < slots->size() && r < 256; ++r) {
            Slot slot = (*slots)[r];
            if (slot.flags & kRowDeleted)
                continue;
            Page held;
            const Page* at = &page;
            for (int hop = 0; slot.flags & kRowOverflow; ++hop) {
                if (hop == kMaxMoveHops || slot.size < 4)
                    damagedRows(file, table, n, "a broken pointer to a moved row");
                const RowId target = movedTo(*at, slot);
                if (target.page == 0 || target.page >= file.pageCount())
                    damagedRows(file, table, n, "a pointer to a moved row leads outside the file");
                held = readPage(file, target.page);
                at = &held;
                const auto there = rowSlots(layout, held);
                if (!isDataPageOf(held, table.definitionPage) || !there ||
                    target.row >= there->size()) {
                    damagedRows(file, table, n, "a pointer to a moved row leads nowhere");
                }
                slot = (*there)[target.row];
                slot.flags &= static_cast<std::uint16_t>(~kRowDeleted);
            }
            const std::string bytes(reinterpret_cast<const char*>(at->data() + slot.start),
                                    static_cast<std::size_t>(slot.size));
            if (!visit({n, static_cast<std::uint8_t>(r)}, bytes))
                return;
        }
    }
}

bool RowFields::present(int number) const {
    const std::size_t byte = static_cast<std::size_t>(number) / 8;
    return byte < nullMask.size() &&
           (static_cast<unsigned char>(nullMask[byte]) & (1u << (number % 8))) != 0;
}

void RowFields::setPresent(int number, bool on) {
    const std::size_t byte = static_cast<std::size_t>(number) / 8;
    if (byte >= nullMask.size())
        return;
    auto bits = static_cast<unsigned char>(nullMask[byte]);
    const auto bit = static_cast<unsigned char>(1u << (number % 8));
    nullMask[byte] = static_cast<char>(on ? (bits | bit) : (bits & ~bit));
}

std::optional<RowFields> splitRow(const PageLayout& layout, const TableLayout& table,
                                  const std::string& row) {
    const auto* p = reinterpret_cast<const unsigned char*>(row.data());
    const int size = static_cast<int>(row.size());
    const int countSize = layout.jet3 ? 1 : 2;
    if (size < countSize + 1)
        return std::nullopt;
    RowFields f;
    f.columnCount = layout.jet3 ? p[0] : get16(p);
    const int maskSize = (f.columnCount + 7) / 8;
    const bool hasVar = tableHasVariableColumns(table);
    if (size < countSize + maskSize + (hasVar ? countSize : 0))
        return std::nullopt;
    f.nullMask = row.substr(static_cast<std::size_t>(size - maskSize));
    int fixedEnd = size - maskSize;
    if (hasVar) {
        const int last = size - 1;  // index of the row's last byte
        const int varCount = layout.jet3 ? p[last - maskSize] : get16(p + last - maskSize - 1);
        std::vector<int> offsets(static_cast<std::size_t>(varCount) + 1);
        if (layout.jet3) {
            int jumps = (size - 1) / 256;
            const int colPtr = last - maskSize - jumps - 1;
            if (colPtr - varCount < countSize)
                return std::nullopt;
            if ((colPtr - varCount) / 256 < jumps)
                --jumps;
            int used = 0;
            for (int i = 0; i <= varCount; ++i) {
                while (used < jumps && i == p[last - maskSize - used - 1]) ++used;
                offsets[static_cast<std::size_t>(i)] = p[colPtr - i] + used * 256;
            }
        } else {
            const int lowest = last - maskSize - 3 - varCount * 2;
            if (lowest < countSize)
                return std::nullopt;
            for (int i = 0; i <= varCount; ++i)
                offsets[static_cast<std::size_t>(i)] = get16(p + last - maskSize - 3 - i * 2);
        }
        for (int i = 0; i < varCount; ++i) {
            const int from = offsets[static_cast<std::size_t>(i)];
            const int to = offsets[static_cast<std::size_t>(i) + 1];
            if (from > to || to > size)
                return std::nullopt;
            f.variable.push_back(
                row.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
        }
        fixedEnd = offsets[0];
    }
    if (fixedEnd < countSize || fixedEnd > size)
        return std::nullopt;
    f.fixedPart = row.substr(static_cast<std::size_t>(countSize),
                             static_cast<std::size_t>(fixedEnd - countSize));
    f.hasVariablePart = hasVar;
    return f;
}

std::optional<std::string> joinRow(const PageLayout& layout, const RowFields& f) {
    std::string row;
    if (layout.jet3) {
        row.push_back(static_cast<char>(f.columnCount));
    } else {
        row.push_back(static_cast<char>(f.columnCount & 0xFF));
        row.push_back(static_cast<char>(f.columnCount >> 8));
    }
    row += f.fixedPart;
    if (f.hasVariablePart) {
        std::vector<std::size_t> offsets{row.size()};
        for (const auto& v : f.variable) {
            row += v;
            offsets.push_back(row.size());
        }
        const std::size_t varCount = f.variable.size();
        if (layout.jet3) {
            if (row.size() + offsets.size() + 1 + f.nullMask.size() > 256)
                return std::nullopt;
            for (std::size_t i = offsets.size(); i-- > 0;)
                row.push_back(static_cast<char>(offsets[i]));
            row.push_back(static_cast<char>(varCount));
        } else {
            for (std::size_t i = offsets.size(); i-- > 0;) {
                row.push_back(static_cast<char>(offsets[i] & 0xFF));
                row.push_back(static_cast<char>(offsets[i] >> 8));
            }
            row.push_back(static_cast<char>(varCount & 0xFF));
            row.push_back(static_cast<char>(varCount >> 8));
        }
    }
    row += f.nullMask;
    return row;
}

Value fieldValue(const PageLayout& layout, const RowFields& f, const LayoutColumn& c) {
    const bool present = f.present(c.number);
    if (c.type == kTypeBool)
        return std::int64_t{present ? -1 : 0};
    if (!present)
        return Value{};
    std::string bytes;
    if (c.fixed) {
        if (c.fixedOffset + c.size > static_cast<int>(f.fixedPart.size()))
            return Value{};
        bytes = f.fixedPart.substr(static_cast<std::size_t>(c.fixedOffset),
                                   static_cast<std::size_t>(c.size));
    } else {
        if (c.varIndex >= static_cast<int>(f.variable.size()))
            return Value{};
        bytes = f.variable[static_cast<std::size_t>(c.varIndex)];
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    switch (c.type) {
        case kTypeByte:
            if (bytes.size() >= 1)
                return std::int64_t{p[0]};
            break;
        case kTypeInt:
            if (bytes.size() >= 2)
                return std::int64_t{static_cast<std::int16_t>(get16(p))};
            break;
        case kTypeLong:
            if (bytes.size() >= 4)
                return std::int64_t{static_cast<std::int32_t>(get32(p))};
            break;
        case kTypeText:
            if (!layout.jet3)
                return jet4Text(p, bytes.size());
            // Text in a code page without a table here: no character of it
            // is plain, so no key is ever encoded from it.
            return codePageText(p, bytes.size(), layout.codePage).value_or("\xEF\xBF\xBD");
        default:
            break;
    }
    return bytes;
}

Value columnValue(const PageLayout& layout, const TableLayout& table, const std::string& row,
                  const LayoutColumn& column) {
    const auto fields = splitRow(layout, table, row);
    if (!fields)
        return Value{};
    return fieldValue(layout, *fields, column);
}

}  // namespace dbengine::jet
