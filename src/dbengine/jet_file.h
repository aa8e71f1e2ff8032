#pragma once
// Reading Jet (.mdb) files, read only: the catalogue of tables, and a
// table's rows decoded into values.
//
// Every offset is checked against its page, because a damaged file must
// give an error and never a crash or a hang. Null comes from the row's null
// mask, so Null and the empty text stay apart. Indexes are not walked:
// lookups scan the table (see jet_lookup).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine.h"
#include "jet_page_file.h"
#include "jet_table_def.h"

namespace dbengine::jet {

// Where a row's data lies: page and row number (after following an overflow
// pointer).
struct RowRef {
    std::uint32_t page = 0;
    std::uint16_t row = 0;
};

class JetFile {
  public:
    // Opens the file read only; 3343/3049 when it is not a sound Jet file.
    explicit JetFile(const std::string& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const std::string& path() const { return path_; }
    const JetPageFile& pages() const;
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
    // The page of the table's definition.
    std::uint32_t definitionPage() const { return tablePage_; }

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
    JetFile& file_;
    std::string name_;
    std::uint32_t tablePage_ = 0;
    std::uint32_t rowCount_ = 0;
    std::string usageMap_;
    std::vector<ColumnDesc> columns_;
    std::vector<IndexDesc> indexes_;
    std::vector<std::uint32_t> dataPages_;
    bool pagesKnown_ = false;
    const std::vector<std::uint32_t>& dataPages();
};

}  // namespace dbengine::jet
