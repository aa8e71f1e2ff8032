/*
 * Sets up, for one test, the files that the code under test will open. AppFolder creates the
 * directories and derives each database path from its temporary directory; execSql then writes a
 * SQLite file at such a path, or copyJet places a sample file there. Both kinds get the same .mdb
 * names, so a test can switch stores without changing the path it hands on. The directories have
 * to exist before a database is made, and the database has to be in place before the code under
 * test is called.
 */
#pragma once
// The application folder of one test with small SQLite databases in the
// layout and schema of the main application's databases, or copies of the
// Jet sample files.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace prefstest {

namespace fs = std::filesystem;

inline void execSql(const fs::path& file, const std::string& sql) {
    // SQLite usually hands back a handle even when opening fails, so the failure branch closes it
    // too; closing a null handle does nothing.
    sqlite3* db = nullptr;
    // The create flag makes a missing file but no missing directory, and an existing file is
    // opened as it is. A script with CREATE TABLE therefore fails when it is run twice on one
    // file.
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + file.string());
    }
    char* err = nullptr;
    // Runs the statements one after another and stops at the first error. Statements before it
    // stay in effect unless the script opened a transaction itself.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The error pointer stays null on success, and a std::string must not be built from null. The
    // text is copied here because the next call frees it.
    const std::string message = err != nullptr ? err : "";
    sqlite3_free(err);
    // Closed before the result is examined, so the throw below leaks no handle and the file is
    // free for the test to open, change or delete.
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("test SQL failed: " + message);
}

// "user preferences" and "up2" with their indexes; rows are added by the test.
inline constexpr const char* kUserDbSchema = R"sql(
CREATE TABLE "user preferences" (userid TEXT(50), kelpoll SMALLINT, kelpollinterval SMALLINT,
  kelpoll2 SMALLINT, kelpollinterval2 SMALLINT, kelpoll3 SMALLINT, kelpollinterval3 SMALLINT,
  kelpollhangup SMALLINT, kelproxyidaddress TEXT(50), kelproxyidname TEXT(50),
  kelproxyport TEXT(50), kelproxyuserid TEXT(50), kelproxypw TEXT(50), kelproxyauto SMALLINT,
  kelproxytunnel SMALLINT, kelproxytype SMALLINT, kelstarttimer SMALLINT, hname TEXT(50),
  hstate TEXT(50), htype TEXT(50));
CREATE UNIQUE INDEX "user preferences/userpref index" ON "user preferences" (userid COLLATE NOCASE);
CREATE TABLE up2 (userid TEXT(50), skvrun SMALLINT);
CREATE UNIQUE INDEX "up2/userid" ON up2 (userid COLLATE NOCASE);
)sql";

// An ADMIN record whose every column holds a value of its own, so that a
// column read into the wrong field shows.
inline constexpr const char* kAdminRow = R"sql(
INSERT INTO "user preferences" VALUES ('ADMIN', 1, 15, 2, 30, 3, 45, -1, '10.1.2.3',
  'proxy.example.net', '8080', 'puser', 'ppass', -1, -1, 2, 7, 'Tampa', 'FL', 'T');
)sql";

// The places and zip databases with the named rows of the Jet samples.
inline constexpr const char* kPlacesSql = R"sql(
CREATE TABLE cities (name TEXT(50), state TEXT(2), latitude SINGLE, longtitude SINGLE,
  flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2));
CREATE UNIQUE INDEX "cities/Primarykey" ON cities (name COLLATE NOCASE, state COLLATE NOCASE);
CREATE TABLE counties (name TEXT(50), state TEXT(2), countyfips SMALLINT, latitude SINGLE,
  longtitude SINGLE, flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(50));
CREATE UNIQUE INDEX "counties/primarykey" ON counties (name COLLATE NOCASE, state COLLATE NOCASE);
INSERT INTO cities VALUES ('Tampa', 'FL', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
INSERT INTO cities VALUES ('Miami', 'FL', 25.77, -80.19, 1, 'Miami Beach', 'FL');
INSERT INTO cities VALUES ('Savannah', 'GA', 32.08, -81.09, 3, NULL, 'GA');
INSERT INTO cities VALUES ('Portland', 'OR', 45.52, -122.68, 0, 'Portland', 'OR');
INSERT INTO cities VALUES ('Portland', 'ME', 43.66, -70.26, 4, 'Portland', 'ME');
INSERT INTO counties VALUES ('Dade County', 'FL', 25, 25.61, -80.50, 1, 'Miami Beach', 'FL');
INSERT INTO counties VALUES ('Dade County', 'GA', 83, 34.85, -85.50, 0, NULL, NULL);
INSERT INTO counties VALUES ('Dade County', 'MO', 57, 37.43, -93.85, 0, NULL, NULL);
INSERT INTO counties VALUES ('Hillsborough County', 'FL', 57, 27.90, -82.35, 2, 'St. Petersburg', 'FL');
INSERT INTO counties VALUES ('Pinellas County', 'FL', 103, 27.88, -82.73, 2, 'St. Petersburg', 'FL');
)sql";

// The zip column is TEXT so that '00501' and '04101' keep their leading zeros. The column here is
// "longitude", while the tables in kPlacesSql spell it "longtitude"; a reader has to use the right
// name for each table.
inline constexpr const char* kZipSql = R"sql(
CREATE TABLE zips (zip TEXT(5), latitude SINGLE, longitude SINGLE, flooddirection SMALLINT,
  tidestation TEXT(50), tidestationstate TEXT(50));
CREATE UNIQUE INDEX "zips/zipindex" ON zips (zip COLLATE NOCASE);
INSERT INTO zips VALUES ('33602', 27.95, -82.46, 2, 'St. Petersburg', 'FL');
INSERT INTO zips VALUES ('33139', 25.78, -80.13, 1, 'Miami Beach', 'FL');
INSERT INTO zips VALUES ('97201', 45.51, -122.69, 0, 'Portland', 'OR');
INSERT INTO zips VALUES ('04101', 43.66, -70.26, 4, 'Portland', 'ME');
INSERT INTO zips VALUES ('00501', 40.81, -73.04, 0, NULL, NULL);
)sql";

inline std::string jetDir() {
    return std::string(SKYVANE_FIXTURES_DIR) + "/jet";
}

// All three samples must be there. With one missing, even a test that needs just the other two is
// skipped.
inline bool haveJetFixtures() {
    return fs::exists(jetDir() + "/userdb.mdb") && fs::exists(jetDir() + "/places.mdb") &&
           fs::exists(jetDir() + "/zip.mdb");
}

// A private application folder with database/, database/user/ and temp/.
class AppFolder {
  public:
    // Creates no database file, so a fresh folder also serves as the case of a missing database.
    AppFolder() {
        fs::create_directories(dir_.path() / "database" / "user");
        fs::create_directories(dir_.path() / "temp");
    }
    std::string path() const { return dir_.str(); }
    fs::path userDb() const { return dir_.path() / "database" / "user" / "userdb.mdb"; }
    fs::path placesDb() const { return dir_.path() / "database" / "places.mdb"; }
    fs::path zipDb() const { return dir_.path() / "database" / "zip.mdb"; }
    std::string logText() const { return skvtest::readFile(dir_.path() / "temp" / "message.dat"); }

    // The schema goes first because the rows need its tables. Its unique indexes ignore case, so
    // rows for both 'ADMIN' and 'admin' in one table make this throw.
    void makeUserDb(const std::string& rows) const { execSql(userDb(), kUserDbSchema + rows); }
    void makeSqlitePlaces() const {
        execSql(placesDb(), kPlacesSql);
        execSql(zipDb(), kZipSql);
    }
    // Throws when the sample is missing, so callers ask haveJetFixtures() first. A database
    // already at the target is replaced.
    void copyJet(const std::string& name, const fs::path& to) const {
        fs::copy_file(jetDir() + "/" + name, to, fs::copy_options::overwrite_existing);
#ifdef _WIN32
        // The copy keeps the sample's read-only attribute, and Windows
        // deletes no read-only file; tests delete their databases.
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
#endif
    }
    void copyJetPlaces() const {
        copyJet("places.mdb", placesDb());
        copyJet("zip.mdb", zipDb());
    }

  private:
    skvtest::TempDir dir_;
};

}  // namespace prefstest
