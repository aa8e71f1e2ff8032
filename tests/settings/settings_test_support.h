#pragma once
// Helpers of the settings tests: a preference database in the main
// application's schema, reading it back, and the stand-in skv.

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace skvtest {

inline void sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &err);
    const std::string why = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(why);
}

inline void makeUserdb(const std::string& path, const std::string& hname, const std::string& hstate,
                       const std::string& htype, int skvrun) {
    sql(path, R"(
CREATE TABLE "user preferences" (userid TEXT(50), kelpoll SMALLINT, kelpollinterval SMALLINT,
  kelpoll2 SMALLINT, kelpollinterval2 SMALLINT, kelpoll3 SMALLINT, kelpollinterval3 SMALLINT,
  kelpollhangup SMALLINT, kelproxyidaddress TEXT(50), kelproxyidname TEXT(50),
  kelproxyport TEXT(50), kelproxyuserid TEXT(50), kelproxypw TEXT(50), kelproxyauto SMALLINT,
  kelproxytunnel SMALLINT, kelproxytype SMALLINT, kelstarttimer SMALLINT, hname TEXT(50),
  hstate TEXT(50), htype TEXT(50));
CREATE UNIQUE INDEX "user preferences/userpref index" ON "user preferences" (userid COLLATE NOCASE);
CREATE TABLE up2 (userid TEXT(50), skvrun SMALLINT);
CREATE UNIQUE INDEX "up2/userid" ON up2 (userid COLLATE NOCASE);
INSERT INTO "user preferences" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', '0', '', '', 0, 0, 0,
  0, ')" + hname + "', '" +
                  hstate + "', '" + htype + R"(');
INSERT INTO up2 VALUES ('ADMIN', )" +
                  std::to_string(skvrun) + ");");
}

// hname|hstate|htype|address|port|user|password|auto|tunnel|type|skvrun of ADMIN.
inline std::string userdbRow(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT hname, hstate, htype, kelproxyidaddress, kelproxyport, "
                       "kelproxyuserid, kelproxypw, kelproxyauto, kelproxytunnel, kelproxytype, "
                       "(SELECT skvrun FROM up2 WHERE userid = 'ADMIN') FROM \"user preferences\" "
                       "WHERE userid = 'ADMIN'",
                       -1, &st, nullptr);
    std::string row;
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 11; ++i) {
            const auto* t = sqlite3_column_text(st, i);
            row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

// Copies the stand-in under the name skv into `folder` and points it at the
// lock and the log through its environment (inherited by what starts it).
inline std::string installFakeSkv(const std::string& folder, const std::string& lock,
                                  const std::string& log) {
    const std::string skv = folder + "/skv";
    std::filesystem::copy_file(FAKE_SKV_PROGRAM, skv,
                               std::filesystem::copy_options::overwrite_existing);
    ::setenv("FAKE_SKV_LOCK", lock.c_str(), 1);
    ::setenv("FAKE_SKV_LOG", log.c_str(), 1);
    return skv;
}

inline int countLines(const std::string& path, const std::string& start) {
    std::istringstream in(readFile(path));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind(start, 0) == 0;
    return n;
}

inline bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace skvtest
