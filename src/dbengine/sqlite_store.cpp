// The SQLite store: read and write, the store of the embedded databases.
//
// Index names. The application's databases give each table its own index
// names ("Primarykey" in cities, "primarykey" in counties), while SQLite's
// index names are global to the file and compare without case. An index of
// table T with the logical name N is therefore stored as "T/N"; a lookup
// lists the table's own indexes (pragma_index_list) and compares N, without
// regard to case, with each name after its "T/" prefix (or with the whole
// name for indexes made without the prefix). "PrimaryKey" also finds the
// index of a declared PRIMARY KEY.
//
// Every table, column and index name put into SQL comes from the file's own
// catalogue and is quoted; values always travel as bound parameters.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "errors.h"
#include "names.h"
#include "runtime/numeric.h"
#include "runtime/runtime_error.h"
#include "sqlite_connection.h"
#include "store.h"

namespace dbengine {

namespace {

using sqlite::Connection;
using sqlite::quotedIdentifier;
using sqlite::Statement;

// One column in declaration order. Its position in columns_ is also its position in row_, and one
// less than its position in the SELECT lists, where rowid comes first.
struct ColumnInfo {
    std::string name;
    ColumnType type;
};

// The index chosen by setIndex. keyColumns holds positions in columns_ in key order, so the first
// seek key belongs to keyColumns[0]; the name serves only for messages.
struct IndexInfo {
    std::string name;  // the logical name, as the caller gave it
    std::vector<std::size_t> keyColumns;
};

// For the table "cities", the stored name "cities/Primarykey" is split after its seven-character
// prefix and "Primarykey" is compared with the wanted name. Once the prefix fits, that comparison
// is final, so the full stored name does not match. A stored name that is nothing but the prefix
// is compared whole.
bool indexNameMatches(const std::string& table, const std::string& stored,
                      const std::string& origin, const std::string& wanted) {
    const std::string prefix = table + "/";
    if (stored.size() > prefix.size() && equalsNoCase(stored.substr(0, prefix.size()), prefix)) {
        return equalsNoCase(stored.substr(prefix.size()), wanted);
    }
    if (equalsNoCase(stored, wanted))
        return true;
    // SQLite reports the origin "pk" for the index behind a declared PRIMARY KEY. Such an index
    // carries a generated name, so comparing names alone would not find it.
    return origin == "pk" && equalsNoCase(wanted, "PrimaryKey");
}

// Drops spaces at the end only: "  Rome  " becomes "  Rome", and a key of nothing but spaces
// becomes empty.
std::string trimmedKey(const std::string& key) {
    std::size_t end = key.size();
    while (end > 0 && key[end - 1] == ' ') --end;
    return key.substr(0, end);
}

// Keeps one record as a copy in row_ instead of an open cursor. The constructor and seek replace
// that copy through readRow. Between edit and update, changed values wait in pending_, and they
// reach row_ only after the transaction has been committed.
class SqliteRecordset final : public Recordset {
  public:
    // The catalogue is loaded first because the SELECT list and the table name come from it. An
    // empty table is no error: row_ stays empty, and field and edit raise kErrNoCurrentRecord
    // until a seek finds something.
    SqliteRecordset(std::shared_ptr<Connection> conn, const std::string& tableName)
        : conn_(std::move(conn)) {
        loadCatalogue(tableName);
        selectList_ = "rowid";
        for (const auto& c : columns_) selectList_ += ", " + quotedIdentifier(c.name);
        // A table recordset starts on the table's first record.
        Statement first(*conn_,
                        "SELECT " + selectList_ + " FROM " + quotedIdentifier(table_) +
                            " ORDER BY rowid LIMIT 1",
                        "opening table " + quoted(table_));
        readRow(first);
    }

    // The new index is put together in local variables and stored at the end, so a name that is
    // not found leaves the former index and its statements in use. The current record does not
    // move.
    void setIndex(const std::string& indexName) override {
        checkOpen("Index");
        Statement list(*conn_, "SELECT name, origin FROM pragma_index_list(?1)",
                       "listing the indexes of " + quoted(table_));
        list.bindText(1, table_);
        std::optional<std::string> found;
        while (list.step()) {
            const std::string stored = list.columnText(0);
            if (indexNameMatches(table_, stored, list.columnText(1), indexName)) {
                found = stored;
                break;
            }
        }
        // The loop may have stopped in the middle of the list, so the statement is reset before
        // the next query runs.
        list.reset();
        if (!found) {
            fail(kErrNotAnIndex,
                 quoted(indexName) + " is not an index in the table " + quoted(table_) + ".");
        }
        IndexInfo info{indexName, {}};
        Statement cols(*conn_, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno",
                       "reading the index " + quoted(indexName));
        cols.bindText(1, *found);
        while (cols.step()) {
            info.keyColumns.push_back(
                columnIndex(cols.columnText(0), "index " + quoted(indexName)));
        }
        cols.reset();
        if (info.keyColumns.empty()) {
            fail(kErrNotAnIndex, "The index " + quoted(indexName) + " of the table " +
                                     quoted(table_) + " has no key columns this engine can use.");
        }
        index_ = std::move(info);
        // The cached statements name the key columns of the former index in their WHERE clauses
        // and would search the wrong columns if kept.
        seekStatements_.clear();
    }

    // Finds the first record whose leading index columns equal the keys; fewer keys than the index
    // has columns are allowed. All keys are converted before any state changes, so a key of the
    // wrong type leaves the current record and a running edit as they were.
    void seek(const std::string& comparison, const std::vector<std::string>& keys) override {
        checkOpen("Seek");
        if (!index_) {
            fail(kErrNoCurrentIndex, "Seek on the table " + quoted(table_) +
                                         " needs a current index; set Index first.");
        }
        if (comparison != "=") {
            fail(kErrInvalidArgument, "Seek on the table " + quoted(table_) +
                                          " supports only the comparison \"=\", not \"" +
                                          comparison + "\".");
        }
        if (keys.empty() || keys.size() > index_->keyColumns.size()) {
            fail(kErrInvalidArgument, "Seek on the index " + quoted(index_->name) + " of " +
                                          quoted(table_) + " takes 1 to " +
                                          std::to_string(index_->keyColumns.size()) +
                                          " keys, not " + std::to_string(keys.size()) + ".");
        }
        std::vector<Value> typed;
        for (std::size_t i = 0; i < keys.size(); ++i) typed.push_back(keyForColumn(i, keys[i]));
        Statement& st = seekStatement(keys.size());
        for (std::size_t i = 0; i < typed.size(); ++i) st.bind(static_cast<int>(i + 1), typed[i]);
        // The edit belongs to the record being left. Its pending values must go, or a later update
        // would write them into the record found here.
        editing_ = false;
        pending_.clear();
        readRow(st);
        // After a failed seek there is no current record at all; the previous one is not kept.
        noMatch_ = !row_;
    }

    bool noMatch() const override { return noMatch_; }

    // A value set since edit is returned before the stored one, so the caller reads back its own
    // change even before update.
    Value field(const std::string& name) const override {
        checkOpen("Fields");
        const std::size_t i = columnIndex(name, "Fields");
        if (!row_) {
            fail(kErrNoCurrentRecord, "No current record in the table " + quoted(table_) +
                                          " to read the field " + quoted(name) + " from.");
        }
        for (const auto& [col, v] : pending_) {
            if (col == i)
                return v;
        }
        return (*row_)[i];
    }

    // A read-only database is reported here, before the caller has set any field. A second call
    // without update starts over and drops the values set so far.
    void edit() override {
        checkOpen("Edit");
        if (!conn_->readOnlyReason().empty()) {
            fail(kErrReadOnly, "Cannot update the table " + quoted(table_) + ": the database " +
                                   quoted(conn_->path()) + " is read-only (" +
                                   conn_->readOnlyReason() + ").");
        }
        if (!row_) {
            fail(kErrNoCurrentRecord,
                 "No current record in the table " + quoted(table_) + " to edit.");
        }
        editing_ = true;
        pending_.clear();
    }

    void setField(const std::string& name, const Value& value) override {
        checkOpen("Fields");
        const std::size_t i = columnIndex(name, "Fields");
        if (!editing_) {
            fail(kErrUpdateWithoutEdit, "The field " + quoted(name) + " of the table " +
                                            quoted(table_) + " can only be changed after Edit.");
        }
        // The conversion comes before pending_ is touched, so a value that cannot be converted
        // leaves the earlier pending values intact.
        Value stored = valueForColumn(columns_[i].type, value, columns_[i].name);
        // Setting the same field twice replaces the waiting value. Each column therefore appears
        // once in pending_ and once in the SET list.
        for (auto& [col, v] : pending_) {
            if (col == i) {
                v = std::move(stored);
                return;
            }
        }
        pending_.emplace_back(i, std::move(stored));
    }

    // With no field set, nothing is written and the edit simply ends. If writePending raises, the
    // two lines after it are skipped, so the edit and its values stay in place and update can be
    // called again.
    void update() override {
        checkOpen("Update");
        if (!editing_) {
            fail(kErrUpdateWithoutEdit,
                 "Update on the table " + quoted(table_) + " without Edit before it.");
        }
        if (!pending_.empty())
            writePending();
        editing_ = false;
        pending_.clear();
    }

    // Drops the cached statements now, while the share in the connection is held until the object
    // is destroyed. Other recordsets on the same database are not affected.
    void close() override {
        seekStatements_.clear();
        closed_ = true;
    }

  private:
    void loadCatalogue(const std::string& wanted) {
        Statement tables(*conn_,
                         "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                         "COLLATE NOCASE",
                         "looking up the table " + quoted(wanted));
        tables.bindText(1, wanted);
        if (!tables.step()) {
            fail(kErrObjectNotFound, "The table " + quoted(wanted) + " does not exist in " +
                                         quoted(conn_->path()) + ".");
        }
        // The name is taken over as the catalogue spells it, whatever case the caller used. The
        // later SQL, the index lookup and the messages use this spelling.
        table_ = tables.columnText(0);
        tables.reset();
        Statement cols(*conn_, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid",
                       "reading the columns of " + quoted(table_));
        cols.bindText(1, table_);
        while (cols.step()) {
            columns_.push_back({cols.columnText(0), columnTypeFromDeclared(cols.columnText(1))});
        }
        cols.reset();
    }

    // Turns a name into its position without regard to case, or raises kErrItemNotFound. The
    // second argument only tells the reader of the message where the name was used.
    std::size_t columnIndex(const std::string& name, const std::string& where) const {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (equalsNoCase(columns_[i].name, name))
                return i;
        }
        fail(kErrItemNotFound, "Item " + quoted(name) +
                                   " not found in this collection: the table " + quoted(table_) +
                                   " has no such column (" + where + ").");
    }

    // A seek key converted to the type of its index column, as the engine
    // compares keys: "01" finds 1 in a number column; a key that is not a
    // number there raises 3464.
    Value keyForColumn(std::size_t k, const std::string& key) const {
        const ColumnInfo& column = columns_[index_->keyColumns[k]];
        const bool whole = column.type.kind == ColumnType::Int16 ||
                           column.type.kind == ColumnType::Int32 ||
                           column.type.kind == ColumnType::Boolean;
        const bool fraction =
            column.type.kind == ColumnType::Single || column.type.kind == ColumnType::Double;
        // A column of any other kind is compared as text, without the key's trailing spaces.
        if (!whole && !fraction)
            return trimmedKey(key);
        double number = 0;
        try {
            number = rt::textToDouble(key);
        } catch (const rt::RuntimeError&) {
            fail(kErrDataTypeMismatch, "Data type mismatch in criteria expression: the key \"" +
                                           key + "\" is not a number, and the column " +
                                           quoted(column.name) + " of the index " +
                                           quoted(index_->name) + " of " + quoted(table_) +
                                           " holds numbers.");
        }
        if (whole) {
            // Halves go to the even neighbour: the key "2.5" looks for 2 and "3.5" looks for 4.
            const double rounded = rt::roundHalfEven(number);
            // The limit lies just under the largest 64-bit integer, about 9.223e18. Casting a
            // double beyond that range is undefined in C++, so such a key stays a double.
            if (std::fabs(rounded) < 9.2e18)
                return static_cast<std::int64_t>(rounded);
        }
        return number;
    }

    // Slot n-1 holds the statement for n keys, prepared at its first use and kept until the index
    // changes or the recordset closes. Two keys on columns a and b give WHERE "a" = ?1 COLLATE
    // NOCASE AND "b" = ?2 COLLATE NOCASE.
    Statement& seekStatement(std::size_t keyCount) {
        if (seekStatements_.size() < keyCount)
            seekStatements_.resize(keyCount);
        auto& slot = seekStatements_[keyCount - 1];
        if (!slot) {
            std::string where;
            std::string order;
            for (std::size_t k = 0; k < keyCount; ++k) {
                const std::string col = quotedIdentifier(columns_[index_->keyColumns[k]].name);
                where +=
                    (k ? " AND " : "") + col + " = ?" + std::to_string(k + 1) + " COLLATE NOCASE";
                // All matching rows are equal in these columns, so the rowid at the end decides
                // between duplicates and the lowest one wins.
                order += col + " COLLATE NOCASE, ";
            }
            slot = std::make_unique<Statement>(*conn_,
                                               "SELECT " + selectList_ + " FROM " +
                                                   quotedIdentifier(table_) + " WHERE " + where +
                                                   " ORDER BY " + order + "rowid LIMIT 1",
                                               "seek on " + quoted(table_));
        }
        return *slot;
    }

    // Takes the statement's first row (if any) as the current record and
    // resets the statement so that no lock outlives the call.
    void readRow(Statement& st) {
        // The row is collected locally and moved into row_ after the reset. If a step or a column
        // read raises, the former record and its rowid remain current.
        std::optional<std::vector<Value>> row;
        std::int64_t rowid = 0;
        try {
            if (st.step()) {
                rowid = st.columnInt(0);
                row.emplace();
                row->reserve(columns_.size());
                for (std::size_t i = 0; i < columns_.size(); ++i) {
                    // Column 0 of the result is the rowid, so table column i is read from i + 1.
                    row->push_back(st.column(static_cast<int>(i + 1)));
                }
            }
        } catch (...) {
            st.reset();
            throw;
        }
        st.reset();
        row_ = std::move(row);
        rowid_ = rowid;
    }

    // Writes the pending columns to the row with rowid_. Two pending values become ?1 and ?2 in
    // the SET list, and the rowid is bound as ?3.
    void writePending() {
        std::string set;
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            set += (k ? ", " : "") + quotedIdentifier(columns_[pending_[k].first].name) + " = ?" +
                   std::to_string(k + 1);
        }
        const std::string what = "update of the table " + quoted(table_);
        // One transaction; the write lock is taken at once so that a reader
        // never sees half of it.
        conn_->exec("BEGIN IMMEDIATE", what);
        // BEGIN stands outside the try block: if it fails, no transaction was started and there is
        // nothing to roll back.
        try {
            Statement up(*conn_,
                         "UPDATE " + quotedIdentifier(table_) + " SET " + set + " WHERE rowid = ?" +
                             std::to_string(pending_.size() + 1),
                         what);
            for (std::size_t k = 0; k < pending_.size(); ++k)
                up.bind(static_cast<int>(k + 1), pending_[k].second);
            up.bind(static_cast<int>(pending_.size() + 1), Value{rowid_});
            up.step();
            // An UPDATE that finds no row still succeeds in SQLite. The count of changed rows is
            // the only sign that the record has gone since it was read.
            if (sqlite3_changes(conn_->handle(what)) == 0) {
                fail(kErrRecordDeleted, "The current record of the table " + quoted(table_) +
                                            " was deleted by another program.");
            }
            up.reset();
            conn_->exec("COMMIT", what);
        } catch (...) {
            // The result of ROLLBACK is ignored so that the caller gets the first error. On a
            // closed connection handle would raise and replace that error, hence the test.
            if (!conn_->closed())
                sqlite3_exec(conn_->handle(what), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // Runs only after COMMIT, so row_ never shows values that were rolled back. The values are
        // moved out, and update clears pending_ right afterwards.
        for (auto& [col, v] : pending_) (*row_)[col] = std::move(v);
    }

    // Covers both ways of closing: the flag stands for this recordset's own close, and handle
    // raises when the whole database was closed underneath it.
    void checkOpen(const std::string& what) const {
        if (closed_) {
            fail(kErrObjectClosed, "Object invalid or no longer set: the recordset on " +
                                       quoted(table_) + " is closed (" + what + ").");
        }
        conn_->handle(what);
    }

    // Declared before seekStatements_ and therefore destroyed after it; the statements hold a
    // reference to this connection.
    std::shared_ptr<Connection> conn_;
    std::string table_;
    std::vector<ColumnInfo> columns_;
    std::string selectList_;
    std::optional<IndexInfo> index_;
    std::vector<std::unique_ptr<Statement>> seekStatements_;
    std::optional<std::vector<Value>> row_;
    // Has a meaning only while row_ holds a record; readRow sets it to 0 when nothing was found.
    std::int64_t rowid_ = 0;
    bool noMatch_ = false;
    bool editing_ = false;
    std::vector<std::pair<std::size_t, Value>> pending_;
    bool closed_ = false;
};

// Shares one connection with every recordset it opens. Closing the database closes it for all of
// them, and their next checked call raises.
class SqliteDatabase final : public Database {
  public:
    SqliteDatabase(const std::string& path, bool exclusive, bool readOnly)
        : conn_(std::make_shared<Connection>(path, exclusive, readOnly)) {}
    // Without Close the file stays open while a recordset still uses it and
    // is closed with the last of them.

    std::unique_ptr<Recordset> openRecordset(const std::string& table, RecordsetType) override {
        // Called only for its check, so a closed database is reported before a recordset is built.
        // The recordset type makes no difference here.
        conn_->handle("OpenRecordset");
        return std::make_unique<SqliteRecordset>(conn_, table);
    }

    void close() override { conn_->close(); }

  private:
    std::shared_ptr<Connection> conn_;
};

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, bool exclusive,
                                             bool readOnly) {
    return std::make_unique<SqliteDatabase>(path, exclusive, readOnly);
}

}  // namespace dbengine
