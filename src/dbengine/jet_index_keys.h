#pragma once
// The key an index holds for a row: each key column's value encoded in the
// General sort order.

#include <optional>
#include <string>

#include "jet_rows.h"
#include "jet_table_layout.h"

namespace dbengine::jet {

// True when the text column sorts by General (locale 1033; in Jet 4 the
// legacy version 0), the only sort order encoded here.
bool generalSortOrder(const PageLayout& layout, const LayoutColumn& column);

enum class KeyProblem { None, SortOrder, Character, ColumnType };

struct RowKey {
    std::string bytes;
    bool allNull = true;
    KeyProblem problem = KeyProblem::None;
    const LayoutColumn* column = nullptr;  // the column with the problem
};

RowKey rowKey(const PageLayout& layout, const TableLayout& table, const RealIndex& index,
              const RowFields& fields);

}  // namespace dbengine::jet
