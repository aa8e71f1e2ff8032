// Builds the application's default databases as SQLite files from the CSV
// files under data/:
//   make_default_databases <data dir> <output dir>
// writes <output dir>/userdb.mdb, places.mdb and zip.mdb. Each file is
// written under a temporary name and renamed into place when complete.
//
// Index names: SQLite's index names are global to a file, the
// application's belong to their table, so an index N of table T is stored
// as "T/N" (the engine's SQLite store finds it by its table and N).

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::string>;

Row parseCsvLine(const std::string& line) {
    Row out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cur.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}

// The rows of a CSV file after its header, each with `columns` fields.
std::vector<Row> readCsv(const fs::path& file, std::size_t columns) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line);  // header
    for (std::size_t n = 2; std::getline(in, line); ++n) {
        if (line.empty())
            continue;
        Row row = parseCsvLine(line);
        if (row.size() != columns) {
            throw std::runtime_error(file.string() + " line " + std::to_string(n) + ": expected " +
                                     std::to_string(columns) + " fields");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

class Db {
  public:
    explicit Db(const fs::path& file) {
        fs::remove(file);
        if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + file.string());
        }
    }
    ~Db() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }
    // Inserts rows; an empty field of a column marked in `nullable` is Null.
    void insert(const std::string& sql, const std::vector<Row>& rows) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        }
        for (const Row& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const std::string& v = row[i];
                if (v == "\\N") {
                    sqlite3_bind_null(st, static_cast<int>(i + 1));
                } else if (!v.empty() && v.find_first_not_of("-0123456789.") == std::string::npos &&
                           isNumericColumn(i, row)) {
                    if (v.find('.') != std::string::npos) {
                        sqlite3_bind_double(st, static_cast<int>(i + 1), std::stod(v));
                    } else {
                        sqlite3_bind_int64(st, static_cast<int>(i + 1), std::stoll(v));
                    }
                } else {
                    sqlite3_bind_text(st, static_cast<int>(i + 1), v.c_str(),
                                      static_cast<int>(v.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE) {
                const std::string msg = sqlite3_errmsg(db_);
                sqlite3_finalize(st);
                throw std::runtime_error(msg + " inserting " + row[0]);
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    std::vector<bool> numeric;  // which insert positions hold numbers

  private:
    bool isNumericColumn(std::size_t i, const Row&) const {
        return i < numeric.size() && numeric[i];
    }
    sqlite3* db_ = nullptr;
};

const char* kNull = "\\N";

void makeUserdb(const fs::path& file) {
    Db db(file);
    db.exec("BEGIN");
    db.exec(R"sql(CREATE TABLE "user preferences" (
  userid TEXT(50) NOT NULL,
  kelpoll SMALLINT, kelpollinterval SMALLINT, kelpoll2 SMALLINT, kelpollinterval2 SMALLINT,
  kelpoll3 SMALLINT, kelpollinterval3 SMALLINT, kelpollhangup SMALLINT,
  kelproxyidaddress TEXT(50), kelproxyidname TEXT(50), kelproxyport TEXT(50),
  kelproxyuserid TEXT(50), kelproxypw TEXT(255),
  kelproxyauto SMALLINT, kelproxytunnel SMALLINT, kelproxytype SMALLINT, kelstarttimer SMALLINT,
  hname TEXT(50), hstate TEXT(50), htype TEXT(50)))sql");
    db.exec(R"sql(CREATE UNIQUE INDEX "user preferences/userpref index"
  ON "user preferences" (userid COLLATE NOCASE))sql");
    db.exec("CREATE TABLE up2 (userid TEXT(50) NOT NULL, skvrun SMALLINT)");
    db.exec(R"sql(CREATE UNIQUE INDEX "up2/userid" ON up2 (userid COLLATE NOCASE))sql");
    // The administrator's record: polling every 15 minutes, no proxy, home Tampa, FL (a city).
    db.numeric = {false, true,  true,  true, true, true, true, true,  false, false,
                  false, false, false, true, true, true, true, false, false, false};
    db.insert(R"sql(INSERT INTO "user preferences" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,
  ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20))sql",
              {{"ADMIN", "1", "15", "0", "0", "0", "0", "0",     "",   "",
                "0",     "",  "",   "0", "0", "0", "0", "Tampa", "FL", "T"}});
    db.numeric = {false, true};
    db.insert("INSERT INTO up2 VALUES (?1, ?2)", {{"ADMIN", "-1"}});
    db.exec("COMMIT");
}

void makePlaces(const fs::path& file, const fs::path& dataDir) {
    Db db(file);
    db.exec("BEGIN");
    db.exec(R"sql(CREATE TABLE cities (
  name TEXT(50) NOT NULL, state TEXT(2) NOT NULL, latitude SINGLE, longtitude SINGLE,
  flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2)))sql");
    db.exec(R"sql(CREATE UNIQUE INDEX "cities/Primarykey"
  ON cities (name COLLATE NOCASE, state COLLATE NOCASE))sql");
    db.exec(R"sql(CREATE TABLE counties (
  name TEXT(50) NOT NULL, state TEXT(2) NOT NULL, countyfips SMALLINT, latitude SINGLE,
  longtitude SINGLE, flooddirection SMALLINT, tidestation TEXT(50), tidestationstate TEXT(2)))sql");
    db.exec(R"sql(CREATE UNIQUE INDEX "counties/primarykey"
  ON counties (name COLLATE NOCASE, state COLLATE NOCASE))sql");
    // No public data gives flood directions or tide stations: 0 and Null.
    std::vector<Row> cities;
    for (const Row& r : readCsv(dataDir / "cities.csv", 4))
        cities.push_back({r[0], r[1], r[2], r[3], "0", kNull, kNull});
    db.numeric = {false, false, true, true, true, false, false};
    db.insert("INSERT INTO cities VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", cities);
    std::vector<Row> counties;
    for (const Row& r : readCsv(dataDir / "counties.csv", 5)) {
        counties.push_back({r[0], r[1], r[2], r[3], r[4], "0", kNull, kNull});
    }
    db.numeric = {false, false, true, true, true, true, false, false};
    db.insert("INSERT INTO counties VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", counties);
    db.exec("COMMIT");
}

void makeZip(const fs::path& file, const fs::path& dataDir) {
    Db db(file);
    db.exec("BEGIN");
    db.exec(R"sql(CREATE TABLE zips (
  zip TEXT(5) NOT NULL, latitude SINGLE, longitude SINGLE, flooddirection SMALLINT,
  tidestation TEXT(50), tidestationstate TEXT(2)))sql");
    db.exec(R"sql(CREATE UNIQUE INDEX "zips/zipindex" ON zips (zip COLLATE NOCASE))sql");
    std::vector<Row> zips;
    for (const Row& r : readCsv(dataDir / "zips.csv", 3))
        zips.push_back({r[0], r[1], r[2], "0", kNull, kNull});
    db.numeric = {false, true, true, true, false, false};
    db.insert("INSERT INTO zips VALUES (?1, ?2, ?3, ?4, ?5, ?6)", zips);
    db.exec("COMMIT");
}

template <typename Make>
void build(const fs::path& outDir, const char* name, Make make) {
    const fs::path target = outDir / name;
    const fs::path partial = outDir / (std::string(name) + ".partial");
    make(partial);
    fs::rename(partial, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_default_databases <data dir> <output dir>\n";
        return 2;
    }
    try {
        const fs::path dataDir = argv[1];
        const fs::path outDir = argv[2];
        fs::create_directories(outDir);
        build(outDir, "userdb.mdb", [](const fs::path& f) { makeUserdb(f); });
        build(outDir, "places.mdb", [&](const fs::path& f) { makePlaces(f, dataDir); });
        build(outDir, "zip.mdb", [&](const fs::path& f) { makeZip(f, dataDir); });
    } catch (const std::exception& e) {
        std::cerr << "make_default_databases: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
