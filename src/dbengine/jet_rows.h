#pragma once
// Rows of a Jet data page for the writer: the row directory with its flags,
// the live rows of a table (a moved row under the place its index entries
// name), a row taken apart into its fields and put together again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbengine.h"
#include "jet_format.h"
#include "jet_page_layout.h"
#include "jet_table_layout.h"

namespace dbengine::jet {

// kRowOverflow marks a 4-byte pointer (row number, 3-byte page number) to
// where the row lives; the data there carries kRowDeleted, so that only the
// pointer reaches it.

struct RowId {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    bool operator==(const RowId&) const = default;
    auto operator<=>(const RowId&) const = default;
};

struct Slot {
    int start = 0;
    int size = 0;
    std::uint16_t flags = 0;
};

// The directory of a data page; nullopt when it does not describe rows
// packed from the page's end downwards without overlap.
std::optional<std::vector<Slot>> rowSlots(const PageLayout& layout, const Page& page);
// The first byte after the row directory.
int directoryEnd(const PageLayout& layout, std::size_t rowCount);

bool isDataPageOf(const Page& page, std::uint32_t definitionPage);

// Where a moved row's data is: the target of the pointer in `slot`.
RowId movedTo(const Page& page, const Slot& slot);

// Calls visit(home, bytes) for each live row of the table in page order;
// home is the row's place in the directory that index entries name, bytes
// its data (after a move, from the page it moved to). Stops when visit
// returns false. 3049 for a broken directory or pointer.
void forEachLiveRow(const JetPageFile& file, const TableLayout& table,
                    const std::function<bool(const RowId&, const std::string&)>& visit);

// One row taken apart: the stored column count, each variable column's
// bytes (by variable index), the fixed part and the null mask.
struct RowFields {
    int columnCount = 0;
    std::string fixedPart;  // the bytes after the column count up to the variable data
    std::vector<std::string> variable;
    std::string nullMask;
    bool hasVariablePart = false;  // the table has variable columns
    bool present(int number) const;
    void setPresent(int number, bool on);
};

// nullopt when the row is not laid out as the table describes.
std::optional<RowFields> splitRow(const PageLayout& layout, const TableLayout& table,
                                  const std::string& row);
// The row bytes for the fields; nullopt when the layout cannot express
// them (a Jet 3 row of 256 bytes or more, which needs a jump table).
std::optional<std::string> joinRow(const PageLayout& layout, const RowFields& fields);

// The value of a column in a row: text as UTF-8, whole numbers as integers,
// Null where the null mask says so. Other types come back as their bytes.
Value fieldValue(const PageLayout& layout, const RowFields& fields, const LayoutColumn& column);
Value columnValue(const PageLayout& layout, const TableLayout& table, const std::string& row,
                  const LayoutColumn& column);

}  // namespace dbengine::jet
