#pragma once
// What the writer needs from a table's definition: the columns with their
// place in a row and the sort order of text columns, and the real indexes
// (the B-trees) with their key columns, root page and flags.

#include <cstdint>
#include <string>
#include <vector>

#include "jet_page_layout.h"

namespace dbengine::jet {

// Column types the writer knows by number.
enum ColumnType : int {
    kTypeBool = 1,
    kTypeByte = 2,
    kTypeInt = 3,
    kTypeLong = 4,
    kTypeText = 10,
};

struct LayoutColumn {
    std::string name;
    int type = 0;
    int number = 0;  // null-mask bit and index key reference
    bool fixed = false;
    int fixedOffset = 0;
    int varIndex = 0;
    int size = 0;         // bytes
    int sortOrder = 0;    // text columns: the collation's locale id
    int sortVersion = 0;  // Jet 4 only
};

struct KeyColumn {
    int number = 0;
    bool ascending = true;
};

struct RealIndex {
    std::vector<KeyColumn> keys;
    std::uint32_t rootPage = 0;
    unsigned flags = 0;
    std::string name;  // the first logical index on it, for messages
    bool unique() const { return (flags & 0x01) != 0; }
};

struct TableLayout {
    std::string name;
    std::uint32_t definitionPage = 0;
    std::vector<LayoutColumn> columns;
    std::vector<RealIndex> indexes;

    const LayoutColumn* column(int number) const;
    const LayoutColumn* columnNamed(const std::string& name) const;
};

// Reads the definition starting on `page`; 3049 when it is not a sound
// table definition.
TableLayout readTableLayout(const JetPageFile& file, std::uint32_t page, const std::string& name);

class JetFile;

// The layout of the named table of an open file; 3078 when there is none.
TableLayout readTableLayout(JetFile& file, const std::string& name);

}  // namespace dbengine::jet
