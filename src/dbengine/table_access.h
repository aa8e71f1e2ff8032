#pragma once
// Two operations beside the classic recordset ones: reading chosen columns of
// every row of a table (a list to choose from), and storing changes to
// several records in one transaction, all or nothing (SQLite only: Jet
// databases are read only here). Failures raise rt::RuntimeError with the
// engine's numbers, like every other operation.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbengine.h"

namespace dbengine {

// Calls visit with the values of `columns` for each row, in the store's
// order. 3078 for a missing table, 3265 for a missing column.
void scanTable(const std::string& path, const std::string& table,
               const std::vector<std::string>& columns,
               const std::function<void(const std::vector<Value>&)>& visit);

// True when the file is a Jet (.mdb) database rather than a SQLite one.
bool isJetDatabase(const std::string& path);

// The record of `table` whose `keyColumn` equals `key` (without regard to
// case, as the indexes compare) gets `values`.
struct RecordChange {
    std::string table;
    std::string keyColumn;
    std::string key;
    std::vector<std::pair<std::string, Value>> values;
};

// Applies every change in one transaction; when any fails (3021 when its
// record is missing, 3027 for a Jet or write-protected file, 3260 when
// another program holds the file locked) none is kept.
void changeRecordsTogether(const std::string& path, const std::vector<RecordChange>& changes);

}  // namespace dbengine
