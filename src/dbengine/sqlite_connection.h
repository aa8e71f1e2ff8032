#pragma once
// One open SQLite file and the small statement wrapper the SQLite store uses.
// Every statement is reset right after use, so no lock is held between calls.

#include <sqlite3.h>

#include <string>

#include "dbengine.h"

namespace dbengine::sqlite {

class Connection {
  public:
    Connection(const std::string& path, bool exclusive, bool readOnly);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The open handle; raises 3420 once the database is closed.
    sqlite3* handle(const std::string& what) const;
    void close();
    bool closed() const { return db_ == nullptr; }
    const std::string& path() const { return path_; }
    // Why the file cannot be written (empty when it can).
    const std::string& readOnlyReason() const { return readOnlyReason_; }

    // Raises the engine error that belongs to an SQLite result code.
    [[noreturn]] void raise(int rc, const std::string& what) const;
    void exec(const char* sql, const std::string& what);

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::string readOnlyReason_;
};

class Statement {
  public:
    Statement(const Connection& conn, const std::string& sql, const std::string& what);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const Value& value);
    void bindText(int index, const std::string& text);
    // Steps once: true when a row is ready, false when done.
    bool step();
    void reset();
    Value column(int index) const;
    std::string columnText(int index) const;
    std::int64_t columnInt(int index) const;

  private:
    const Connection& conn_;
    std::string what_;
    sqlite3_stmt* stmt_ = nullptr;
};

// "name" with inner quotes doubled; only for names taken from the catalogue.
std::string quotedIdentifier(const std::string& name);

}  // namespace dbengine::sqlite
