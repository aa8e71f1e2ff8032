#pragma once
// Plans the careful in-place change of one row of a Jet table: the pages
// that change, as they will be. Only the row's data page (or, when the row
// no longer fits there, another data page of the table with room, the old
// place becoming a pointer) and the index leaves whose entry for the row
// changes. Whatever would need more (a new page, a page split, a changed
// parent entry, a key this engine cannot encode) is refused with an error
// before anything is written.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbengine.h"
#include "jet_page_layout.h"
#include "jet_rows.h"
#include "jet_table_layout.h"

namespace dbengine::jet {

struct FieldChange {
    std::string column;
    Value value;
};

// The place in the directory that index entries name for the row whose data
// lies at (page, row): the row itself, or the pointer to it after a move.
// 3167 when there is no such live row.
RowId homeOfRow(const JetPageFile& file, const TableLayout& table, std::uint32_t page,
                std::uint16_t row);

std::map<std::uint32_t, Page> planRowUpdate(const JetPageFile& file, const TableLayout& table,
                                            RowId home, const std::vector<FieldChange>& changes);

}  // namespace dbengine::jet
