/*
 * Builds throwaway SQLite files for the tests. makePlaces passes the fixed schema and rows to
 * execSql, which opens its own connection, runs the whole script and closes it again, so no handle
 * or lock outlives a call. Failures surface as std::runtime_error. Tests can also call execSql
 * directly to change a file behind the back of an engine that has it open.
 */
#pragma once
// Small SQLite databases made by the tests, with the application's schema.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dbtest {

// Creates the file when it is absent. Statements run one after another until the first error;
// unless the script opens a transaction itself, those before the error stay committed.
inline void execSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 usually hands back a handle even when it fails, so it must be closed
        // here too; closing null does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot create test database");
    }
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied first because sqlite3_free releases its buffer.
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error("test SQL failed: " + msg);
    }
    sqlite3_close(db);
}

// places: cities and counties with the (name, state) index of each table.
inline const char* kPlacesSql = R"sql(
CREATE TABLE cities (name TEXT(50), state TEXT(2), latitude SINGLE, longtitude SINGLE,
  flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "cities/Primarykey" ON cities (name COLLATE NOCASE, state COLLATE NOCASE);
CREATE TABLE counties (name TEXT(50), state TEXT(2), countyfips SMALLINT, latitude SINGLE,
  longtitude SINGLE, flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "counties/primarykey" ON counties (name COLLATE NOCASE, state COLLATE NOCASE);
CREATE INDEX "counties/byfips" ON counties (countyfips);
CREATE TABLE zips (zip TEXT(5), latitude SINGLE, longitude SINGLE, flooddirection SMALLINT,
  tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "zips/zipindex" ON zips (zip COLLATE NOCASE);
INSERT INTO cities VALUES ('Tampa', 'FL', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
INSERT INTO cities VALUES ('Portland', 'OR', 45.52, -122.68, 0, 'Portland', 'OR');
INSERT INTO cities VALUES ('Portland', 'ME', 43.66, -70.26, 4, 'Portland', 'ME');
INSERT INTO cities VALUES ('Savannah', 'GA', 32.08, -81.09, 3, NULL, 'GA');
INSERT INTO cities VALUES ('Nulltown', 'ZZ', NULL, NULL, NULL, '', NULL);
INSERT INTO cities VALUES ('Bigtown', 'ZZ', 1e10, 0, 40000, 'x', 'ZZ');
INSERT INTO counties VALUES ('Dade County', 'FL', 25, 25.61, -80.5, 1, 'Miami Beach', 'FL');
INSERT INTO counties VALUES ('Dade County', 'GA', 83, 34.85, -85.5, 0, NULL, NULL);
INSERT INTO counties VALUES ('Dade County', 'MO', 57, 37.43, -93.85, 0, NULL, NULL);
INSERT INTO zips VALUES ('33602', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
INSERT INTO zips VALUES ('00501', 40.81, -73.04, 0, NULL, NULL);
)sql";

// Needs a file without these tables: a second call on the same file throws at the first CREATE
// TABLE.
inline void makePlaces(const std::filesystem::path& file) {
    execSql(file, kPlacesSql);
}

}  // namespace dbtest
