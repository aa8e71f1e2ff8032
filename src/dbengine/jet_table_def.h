#pragma once
// A table's definition as its definition pages hold it: the row count, the
// columns (Jet 3 records of 18 bytes, Jet 4 of 25), the usage map of its
// data pages and its indexes. A definition may continue over several pages.

#include <cstdint>
#include <string>
#include <vector>

#include "jet_page_file.h"

namespace dbengine::jet {

struct ColumnDesc {
    std::string name;
    int type = 0;  // a ColumnKind
    int size = 0;
    bool fixed = false;
    int number = 0;  // the column number: null-mask bit and index key reference
    int fixedOffset = 0;
    unsigned varIndex = 0;
    int scale = 0;      // decimal columns only
    int precision = 0;  // decimal columns only
};

struct IndexDesc {
    std::string name;
    std::vector<std::size_t> keyColumns;  // positions in the table's columns; empty when unreadable
    std::vector<bool> ascending;          // per key column
    std::uint32_t rootPage = 0;           // the index's first (root) page
    unsigned flags = 0;                   // 0x01 unique, 0x02 ignores Nulls, 0x08 required
    bool primaryKey = false;
};

struct TableDefinition {
    std::uint32_t rowCount = 0;
    std::vector<ColumnDesc> columns;  // in the order of their numbers
    std::vector<IndexDesc> indexes;   // the logical indexes, as the table names them
    std::string usageMap;             // the usage map of the table's data pages
};

// Reads the definition that starts on the given page. 3049 (naming the
// table) when it is damaged; 3251 when a name is stored in a code page this
// engine cannot read.
TableDefinition readTableDefinition(const JetPageFile& file, std::uint32_t page,
                                    const std::string& table);

}  // namespace dbengine::jet
