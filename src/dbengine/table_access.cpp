/*
 * Reads whole tables and changes single records straight from a file path, without a recordset.
 * Each call probes the file for its store and opens it anew, so no state is carried from one call
 * to the next. Reading goes to the SQLite or the Jet scan, which both hand rows to the same kind
 * of callback. Changing refuses Jet files, then runs one UPDATE per record inside a single
 * transaction.
 */
#include "table_access.h"

#include <strings.h>

#include <memory>

#include "errors.h"
#include "jet_file.h"
#include "sqlite_connection.h"
#include "store.h"

namespace dbengine {

namespace {

void scanSqlite(const std::string& path, const std::string& table,
                const std::vector<std::string>& columns,
                const std::function<void(const std::vector<Value>&)>& visit) {
    sqlite::Connection conn(path, false, true);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + sqlite::quotedIdentifier(columns[i]);
    sql += " FROM " + sqlite::quotedIdentifier(table);
    const std::string what = "reading the table " + quoted(table);
    sqlite::Statement stmt(conn, sql, what);
    // One buffer serves all rows, so a visitor that wants to keep values must copy them before it
    // returns.
    std::vector<Value> row(columns.size());
    while (stmt.step()) {
        for (std::size_t i = 0; i < columns.size(); ++i) row[i] = stmt.column(static_cast<int>(i));
        visit(row);
    }
}

// All names are turned into column positions before the scan starts, so an unknown column raises
// before visit has seen a row. The column count serves as the mark for "not found".
void scanJet(const std::string& path, const std::string& table,
             const std::vector<std::string>& columns,
             const std::function<void(const std::vector<Value>&)>& visit) {
    jet::JetFile file(path);
    jet::JetTable t(file, table);
    std::vector<std::size_t> wanted;
    for (const std::string& name : columns) {
        std::size_t found = t.columns().size();
        for (std::size_t i = 0; i < t.columns().size(); ++i) {
            if (::strcasecmp(t.columns()[i].name.c_str(), name.c_str()) == 0)
                found = i;
        }
        if (found == t.columns().size())
            fail(kErrItemNotFound, "Item " + quoted(name) + " not found in this collection.");
        wanted.push_back(found);
    }
    t.scan(wanted, [&](const jet::RowRef&, const std::vector<Value>& values) { visit(values); });
}

}  // namespace

void scanTable(const std::string& path, const std::string& table,
               const std::vector<std::string>& columns,
               const std::function<void(const std::vector<Value>&)>& visit) {
    if (probeStore(path) == StoreKind::Jet)
        scanJet(path, table, columns, visit);
    else
        scanSqlite(path, table, columns, visit);
}

bool isJetDatabase(const std::string& path) {
    return probeStore(path) == StoreKind::Jet;
}

// Changes run in the order given, so a later one sees the effect of an earlier one.
void changeRecordsTogether(const std::string& path, const std::vector<RecordChange>& changes) {
    if (probeStore(path) == StoreKind::Jet)
        fail(kErrReadOnly, "The Jet database " + quoted(path) + " is read-only here.");
    sqlite::Connection conn(path, false, false);
    if (!conn.readOnlyReason().empty())
        fail(kErrReadOnly,
             "The database " + quoted(path) + " cannot be changed: " + conn.readOnlyReason() + ".");
    // The write lock is taken at once, so that nobody writes in between.
    conn.exec("BEGIN IMMEDIATE", "starting a change");
    try {
        for (const RecordChange& c : changes) {
            std::string sql = "UPDATE " + sqlite::quotedIdentifier(c.table) + " SET ";
            for (std::size_t i = 0; i < c.values.size(); ++i)
                sql += (i ? ", " : "") + sqlite::quotedIdentifier(c.values[i].first) + " = ?" +
                       std::to_string(i + 1);
            // The key takes the number after the values: with two values they are ?1 and ?2, and
            // the key is ?3.
            sql += " WHERE " + sqlite::quotedIdentifier(c.keyColumn) + " = ?" +
                   std::to_string(c.values.size() + 1) + " COLLATE NOCASE";
            const std::string what = "changing a record of " + quoted(c.table);
            sqlite::Statement stmt(conn, sql, what);
            for (std::size_t i = 0; i < c.values.size(); ++i)
                stmt.bind(static_cast<int>(i + 1), c.values[i].second);
            stmt.bindText(static_cast<int>(c.values.size() + 1), c.key);
            stmt.step();
            // Exactly one row must change. A key that matches none raises, and so does one that
            // matches two, such as "ab" where both "ab" and "AB" are stored.
            if (sqlite3_changes(conn.handle(what)) != 1)
                fail(kErrNoCurrentRecord,
                     "No record " + quoted(c.key) + " in " + quoted(c.table) + " to change.");
        }
        conn.exec("COMMIT", "storing a change");
    } catch (...) {
        // The result of ROLLBACK is not looked at, so the error that stopped the changes is the
        // one passed on.
        sqlite3_exec(conn.handle("undoing a change"), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace dbengine
