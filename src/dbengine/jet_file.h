#pragma once
// Reading Jet (.mdb) files through libmdb, read only.
//
// libmdb opens the file, reads a table's definition and columns and
// converts text from the file's code page or UCS-2. The catalogue, the index
// definitions, the usage maps and the rows are read here, with every offset
// checked against its page, because a damaged file must give an error and
// never a crash or a hang (libmdb's own catalogue and index readers do not
// always return on damaged files, nor resolve every index). libmdb returns
// Null and the empty text alike, so Null comes from the row's null mask; its
// index walker is not used: lookups scan the table (see jet_lookup). No
// libmdb function that writes is ever called.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine.h"

struct S_MdbTableDef;
typedef struct S_MdbTableDef MdbTableDef;

namespace dbengine::jet {

// Where a row's data lies: page and row number (after following an overflow
// pointer).
struct RowRef {
    std::uint32_t page = 0;
    std::uint16_t row = 0;
};

struct ColumnDesc {
    std::string name;
    int type = 0;  // MDB_TEXT, MDB_INT, ...
    int size = 0;
    bool fixed = false;
    int number = 0;  // the column number: null-mask bit and index key reference
    int fixedOffset = 0;
    unsigned varIndex = 0;
    int scale = 0;      // numeric columns only
    int precision = 0;  // numeric columns only
};

struct IndexDesc {
    std::string name;
    std::vector<std::size_t> keyColumns;  // positions in the table's columns; empty when unreadable
};

class JetFile {
  public:
    // Opens the file read only; 3343/3049 when it is not a sound Jet file.
    explicit JetFile(const std::string& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const std::string& path() const { return path_; }
    // The names of the file's tables, system tables included.
    std::vector<std::string> tableNames() const;
    struct Handle;
    Handle& handle() { return *handle_; }

  private:
    void readCatalog();
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

class JetTable {
  public:
    // Loads the named table (3078 when absent) with its columns and indexes.
    JetTable(JetFile& file, const std::string& name);
    ~JetTable();
    JetTable(const JetTable&) = delete;
    JetTable& operator=(const JetTable&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<ColumnDesc>& columns() const { return columns_; }
    const std::vector<IndexDesc>& indexes() const { return indexes_; }

    // Calls visit for each live row, in the order of the data pages, with
    // the values of the wanted columns (positions in columns()).
    void scan(const std::vector<std::size_t>& wanted,
              const std::function<void(const RowRef&, const std::vector<Value>&)>& visit);
    // The values of every column of one row.
    std::vector<Value> readRow(const RowRef& ref);
    // The first live row, if any.
    bool firstRow(RowRef& ref);
    // The number of rows the table's definition announces (a sizing hint).
    std::size_t rowCountHint() const;

  private:
    struct Decoder;
    void loadDefinition();
    void readIndexes(std::uint32_t page, int pos);
    JetFile& file_;
    std::string name_;
    MdbTableDef* def_ = nullptr;
    std::uint32_t tablePage_ = 0;
    std::vector<ColumnDesc> columns_;
    std::vector<IndexDesc> indexes_;
    std::vector<std::uint32_t> dataPages_;
    bool pagesKnown_ = false;
    const std::vector<std::uint32_t>& dataPages();
};

}  // namespace dbengine::jet
