// The SQLite store against real files made by the tests.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "db_test_util.h"
#include "dbengine/dbengine.h"
#include "seek_outcome.h"
#include "sqlite_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dbengine::DBEngine;
using dbengine::Value;
using dbtest::raisedBy;

// Gives each test its own freshly written database in its own folder, so a test may change or lock
// the file without affecting another.
class SqliteStore : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = dir_.path() / "places.mdb";
        dbtest::makePlaces(file_);
    }
    // Opens the file shared; tests that write pass false, and the test that needs exclusive access
    // calls openDatabase itself.
    std::unique_ptr<dbengine::Database> open(bool readOnly = true) {
        return DBEngine::instance().openDatabase(file_.string(), false, readOnly);
    }
    skvtest::TempDir dir_;
    fs::path file_;
};

using dbtest::Error;
using dbtest::Expected;
using dbtest::NoMatch;

// One seek and the read that follows it. The keys are text in the order of the index columns, even
// for number columns, and expected holds either the value of column, NoMatch, or an Error with its
// number and a piece of text to go with it.
struct SeekCase {
    const char* label;
    const char* table;
    const char* index;
    const char* comparison;
    std::vector<std::string> keys;
    const char* column;
    Expected expected;
};

// Runs each case through the same path: open a recordset, choose an index, seek, then read one
// column if a record was found.
TEST_F(SqliteStore, SeekAndReadCases) {
    // Some cases rest on details of the fixture. "Dade County" alone fits three counties, and FL
    // is expected, the first of them by state. The keys "083" and " 25.0 " are compared as the
    // numbers 83 and 25, while the zip key "501" stays text and so misses '00501'. The cities
    // table spells its column "longtitude", which makes "longitude" a missing column there,
    // although zips has one of that name.
    const SeekCase cases[] = {
        {"two keys hit",
         "cities",
         "Primarykey",
         "=",
         {"Tampa", "FL"},
         "tidestation",
         Value{std::string("St. Petersburg")}},
        {"second state of the same name",
         "cities",
         "Primarykey",
         "=",
         {"Portland", "ME"},
         "flooddirection",
         Value{std::int64_t{4}}},
        {"keys in other case",
         "cities",
         "primarykey",
         "=",
         {"tAMPA", "fl"},
         "flooddirection",
         Value{std::int64_t{2}}},
        {"trailing blanks of a key ignored",
         "cities",
         "Primarykey",
         "=",
         {"Tampa  ", "FL"},
         "flooddirection",
         Value{std::int64_t{2}}},
        {"index name in other case",
         "counties",
         "PRIMARYKEY",
         "=",
         {"Dade County", "MO"},
         "countyfips",
         Value{std::int64_t{57}}},
        {"table and column names in other case",
         "COUNTIES",
         "primarykey",
         "=",
         {"Dade County", "GA"},
         "CountyFips",
         Value{std::int64_t{83}}},
        {"one key on a two-key index",
         "counties",
         "primarykey",
         "=",
         {"Dade County"},
         "state",
         Value{std::string("FL")}},
        {"one-key index",
         "zips",
         "zipindex",
         "=",
         {"33602"},
         "tidestationstate",
         Value{std::string("FL")}},
        {"Null read as Null",
         "cities",
         "Primarykey",
         "=",
         {"Savannah", "GA"},
         "tidestation",
         Value{}},
        {"empty text is not Null",
         "cities",
         "Primarykey",
         "=",
         {"Nulltown", "ZZ"},
         "tidestation",
         Value{std::string()}},
        {"miss on state", "cities", "Primarykey", "=", {"Tampa", "GA"}, "name", NoMatch{}},
        {"miss on name", "zips", "zipindex", "=", {"99999"}, "zip", NoMatch{}},
        {"missing table",
         "towns",
         "Primarykey",
         "=",
         {"Tampa", "FL"},
         "name",
         Error{3078, "towns"}},
        {"index of another table",
         "counties",
         "zipindex",
         "=",
         {"Dade County", "FL"},
         "name",
         Error{3800, "zipindex"}},
        {"missing index", "cities", "byname", "=", {"Tampa", "FL"}, "name", Error{3800, "byname"}},
        {"missing column",
         "cities",
         "Primarykey",
         "=",
         {"Tampa", "FL"},
         "longitude",
         Error{3265, "longitude"}},
        {"comparison other than =",
         "cities",
         "Primarykey",
         ">=",
         {"Tampa", "FL"},
         "name",
         Error{3001, ">="}},
        {"more keys than the index has",
         "zips",
         "zipindex",
         "=",
         {"33602", "FL"},
         "zip",
         Error{3001, "zipindex"}},
        {"no keys", "zips", "zipindex", "=", {}, "zip", Error{3001, "zipindex"}},
        {"number key with a leading zero",
         "counties",
         "byfips",
         "=",
         {"083"},
         "state",
         Value{std::string("GA")}},
        {"number key written as a fraction",
         "counties",
         "byfips",
         "=",
         {" 25.0 "},
         "state",
         Value{std::string("FL")}},
        {"number key without a record", "counties", "byfips", "=", {"26"}, "name", NoMatch{}},
        {"text key on a number column",
         "counties",
         "byfips",
         "=",
         {"eighty-three"},
         "name",
         Error{3464, "countyfips"}},
        {"text column keeps its leading zeros", "zips", "zipindex", "=", {"501"}, "zip", NoMatch{}},
    };
    // One database serves all the cases, so an error raised in one must leave it usable for the
    // next.
    auto db = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<Value> got;
        bool noMatch = false;
        // An error may come from any of these calls, and raisedBy turns it into a value to
        // compare. The calls after the failing one, close() included, are then skipped, and the
        // recordset is simply destroyed.
        const auto raised = raisedBy([&] {
            auto rs = db->openRecordset(c.table);
            rs->setIndex(c.index);
            rs->seek(c.comparison, c.keys);
            // Asked before reading, since field() after a miss raises an error of its own and
            // would hide the NoMatch result.
            noMatch = rs->noMatch();
            if (!noMatch)
                got = rs->field(c.column);
            rs->close();
        });
        // A fatal failure inside a helper ends only that helper; the macro makes it end this test
        // as well.
        ASSERT_NO_FATAL_FAILURE(dbtest::expectSeekOutcome(c.expected, raised, noMatch, got));
    }
    db->close();
}

// Takes one recordset through the states in which calls must fail: no index chosen, no current
// record after a miss, and closed. The order matters, because each step sets up the state the next
// one checks.
TEST_F(SqliteStore, ReadsAfterAMissOrWithoutIndexFail) {
    auto db = open();
    auto rs = db->openRecordset("counties");
    EXPECT_EQ(raisedBy([&] { rs->seek("=", {"Dade County", "FL"}); }).number, 3019);
    rs->setIndex("primarykey");
    // All three Dade County records are in other states, so this misses and leaves no current
    // record.
    rs->seek("=", {"Dade County", "TX"});
    ASSERT_TRUE(rs->noMatch());
    const auto raised = raisedBy([&] { rs->field("countyfips"); });
    EXPECT_EQ(raised.number, 3021);
    EXPECT_NE(raised.description.find("counties"), std::string::npos);
    EXPECT_EQ(raisedBy([&] { rs->edit(); }).number, 3027);  // read-only comes first
    rs->close();
    // The index was set and the keys exist, so only the closing can cause this error.
    EXPECT_EQ(raisedBy([&] { rs->seek("=", {"Dade County", "FL"}); }).number, 3420);
    db->close();
    EXPECT_EQ(raisedBy([&] { db->openRecordset("counties"); }).number, 3420);
}

// Reading a field and converting it are separate steps: the stored Null or large number comes back
// as it is, and the conversion raises the error.
TEST_F(SqliteStore, NullAndOverflowFailWhenReadAsNumbers) {
    auto db = open();
    auto rs = db->openRecordset("cities");
    rs->setIndex("Primarykey");
    rs->seek("=", {"Nulltown", "ZZ"});
    EXPECT_EQ(raisedBy([&] { dbengine::toSingle(rs->field("latitude")); }).number, 94);
    EXPECT_EQ(raisedBy([&] { dbengine::toInt16(rs->field("flooddirection")); }).number, 94);
    rs->seek("=", {"Bigtown", "ZZ"});
    // SQLite does not enforce the range of a SMALLINT column, so the fixture can hold 40000, which
    // is above the 16-bit limit of 32767.
    EXPECT_EQ(raisedBy([&] { dbengine::toInt16(rs->field("flooddirection")); }).number, 6);
    rs->seek("=", {"Tampa", "FL"});
    // The file holds 27.95 as an 8-byte number; narrowing it gives exactly the float 27.95f, so
    // plain equality is enough.
    EXPECT_EQ(dbengine::toSingle(rs->field("latitude")), 27.95f);
    EXPECT_EQ(dbengine::toSingle(rs->field("longtitude")), -82.46f);
}

// Changes a key column and a plain column of one record, then reads the file through a second
// connection.
TEST_F(SqliteStore, EditUpdateStoresTheValuesInOneRecord) {
    const std::string before = dbtest::fileBytes(file_);
    {
        // The block ends the writing connection before the file is opened again, so the later
        // checks read what was stored and not an edit buffer.
        auto db = open(false);
        auto rs = db->openRecordset("counties");
        rs->setIndex("primarykey");
        rs->seek("=", {"Dade County", "FL"});
        ASSERT_FALSE(rs->noMatch());
        rs->edit();
        rs->setField("name", Value{std::string("Miami Dade County")});
        rs->setField("countyfips", Value{std::int64_t{86}});
        EXPECT_EQ(rs->field("countyfips"), Value{std::int64_t{86}});  // the edit buffer
        rs->update();
        // The recordset must stay on its record although the update changed the name it was found
        // by.
        EXPECT_EQ(rs->field("name"), Value{std::string("Miami Dade County")});
        rs->close();
        db->close();
    }
    auto db = open();
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {"Miami Dade County", "FL"});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(dbengine::toInt16(rs->field("countyfips")), 86);
    // A column that was not set keeps its value through the update.
    EXPECT_EQ(dbengine::toSingle(rs->field("latitude")), 25.61f);
    // The index must follow the new name: the old key now misses, while the GA county of the same
    // name still has its 83, so only one record was changed.
    rs->seek("=", {"Dade County", "FL"});
    EXPECT_TRUE(rs->noMatch());
    rs->seek("=", {"Dade County", "GA"});
    EXPECT_EQ(dbengine::toInt16(rs->field("countyfips")), 83);
    // SQLite keeps its rollback journal under this name while a write is under way; none may
    // remain after the commit.
    EXPECT_FALSE(fs::exists(file_.string() + "-journal"));
}

// Each value is refused by setField itself, before update() is reached, and the message must name
// the column.
TEST_F(SqliteStore, WritesThatDoNotFitAreRefusedAndNothingIsStored) {
    struct WriteCase {
        const char* label;
        const char* column;
        Value value;
        std::int32_t error;
    };
    // 40000 is above 32767, the most a 16-bit column takes, and "FLA" has three characters for a
    // TEXT(2) column. SQLite would store both, so these limits have to be enforced by the engine
    // from the declared types.
    const WriteCase cases[] = {
        {"16-bit overflow", "countyfips", Value{std::int64_t{40000}}, 6},
        {"text into a number", "countyfips", Value{std::string("eighty-six")}, 3421},
        {"text longer than the column", "state", Value{std::string("FLA")}, 3163},
        {"missing column", "fips", Value{std::int64_t{1}}, 3265},
    };
    const std::string before = dbtest::fileBytes(file_);
    auto db = open(false);
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {"Dade County", "FL"});
    // Without edit() first, both setField and update are refused with the same number.
    EXPECT_EQ(raisedBy([&] { rs->setField("countyfips", Value{std::int64_t{86}}); }).number, 3020);
    EXPECT_EQ(raisedBy([&] { rs->update(); }).number, 3020);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // update() ends an edit, so each case opens a new one. The refused setField must leave
        // that edit open, or the update() below would raise and end the test.
        rs->edit();
        const auto raised = raisedBy([&] { rs->setField(c.column, c.value); });
        EXPECT_EQ(raised.number, c.error) << raised.description;
        EXPECT_NE(raised.description.find(c.column), std::string::npos) << raised.description;
        rs->update();  // nothing pending: nothing written
    }
    rs->close();
    db->close();
    // Comparing whole files also catches a write of unchanged values, because a SQLite transaction
    // that writes pages changes a counter in the file header.
    EXPECT_EQ(dbtest::fileBytes(file_), before);
}

// The fixture has Dade County in both FL and GA, so moving the FL record to GA collides in the
// unique (name, state) index.
TEST_F(SqliteStore, AnUpdateThatDuplicatesAUniqueKeyIsRefusedWith3022) {
    const std::string before = dbtest::fileBytes(file_);
    auto db = open(false);
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {"Dade County", "FL"});
    rs->edit();
    // The value fits its column and must be accepted here; the clash only shows when update()
    // stores the record.
    rs->setField("state", Value{std::string("GA")});
    const auto raised = raisedBy([&] { rs->update(); });
    EXPECT_EQ(raised.number, 3022) << raised.description;
    EXPECT_NE(raised.description.find(file_.string()), std::string::npos) << raised.description;
    rs->close();
    db->close();
    EXPECT_EQ(dbtest::fileBytes(file_), before);
}

// The refusal comes at edit(), before anything is buffered.
TEST_F(SqliteStore, ReadOnlyOpeningNeverWrites) {
    const std::string before = dbtest::fileBytes(file_);
    auto db = open(true);
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {"Dade County", "FL"});
    const auto raised = raisedBy([&] { rs->edit(); });
    EXPECT_EQ(raised.number, 3027);
    EXPECT_NE(raised.description.find(file_.string()), std::string::npos);
    // The refused edit() opened no edit, so setField fails as it does with no edit() at all.
    EXPECT_EQ(raisedBy([&] { rs->setField("countyfips", Value{std::int64_t{86}}); }).number, 3020);
    rs->close();
    db->close();
    EXPECT_EQ(dbtest::fileBytes(file_), before);
    // The database is the only entry in the folder: reading must leave no journal or other side
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// Asks for read-write access to a file that cannot be written. Opening and seeking must still
// work; the number matches that of a read-only opening, and the description tells the two apart.
TEST_F(SqliteStore, WriteProtectedFileOpensButRefusesEdit) {
    // Has to come before the opening, since a connection that is already open could keep its write
    // access.
    dbtest::WriteProtection protect(file_);
    if (!protect.ok())
        GTEST_SKIP() << "this file system cannot write-protect a file for this user";
    auto db = open(false);
    auto rs = db->openRecordset("counties");
    rs->setIndex("primarykey");
    rs->seek("=", {"Dade County", "FL"});
    const auto raised = raisedBy([&] { rs->edit(); });
    EXPECT_EQ(raised.number, 3027);
    EXPECT_NE(raised.description.find("write-protected"), std::string::npos);
}

// A plain SQLite connection holds the file while the engine tries to open it.
TEST_F(SqliteStore, LockedByAnotherConnectionGivesTheLockedError) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.string().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
    // that needs one.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = dbtest::fileBytes(file_);
    // Both calls are inside, so the error may come from opening the database or from opening the
    // recordset.
    const auto raised = raisedBy([&] {
        auto db = open(false);
        auto rs = db->openRecordset("counties");
    });
    EXPECT_EQ(raised.number, 3260) << raised.description;
    EXPECT_NE(raised.description.find("locked"), std::string::npos);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(dbtest::fileBytes(file_), before);
}

// The second argument of openDatabase asks for exclusive use. While it is held even a reader is
// turned away, and close() must release it although the object still exists.
TEST_F(SqliteStore, ExclusiveOpeningKeepsOthersOutUntilClosed) {
    auto mine = DBEngine::instance().openDatabase(file_.string(), true, false);
    const auto raised = raisedBy([&] { open(true)->openRecordset("zips"); });
    EXPECT_EQ(raised.number, 3260) << raised.description;
    mine->close();
    // The database object is a temporary that is gone after this statement, so the recordset must
    // keep working without it.
    auto rs = open(true)->openRecordset("zips");
    rs->setIndex("zipindex");
    rs->seek("=", {"33602"});
    EXPECT_FALSE(rs->noMatch());
}

// Covers a change made by another connection while the engine holds the same table open.
TEST_F(SqliteStore, ChangesByOthersAreSeenByTheNextSeek) {
    auto db = open(true);
    auto rs = db->openRecordset("zips");
    rs->setIndex("zipindex");
    rs->seek("=", {"33602"});
    EXPECT_EQ(dbengine::toInt16(rs->field("flooddirection")), 2);
    // This commit needs the file free of read locks, so the open recordset must not hold one
    // between calls; otherwise execSql would throw.
    dbtest::execSql(file_, "UPDATE zips SET flooddirection = 5 WHERE zip = '33602'");
    DBEngine::instance().idle(dbengine::kDbRefreshCache);
    // The record is sought again after the refresh; the test says nothing about what the old
    // position would return.
    rs->seek("=", {"33602"});
    EXPECT_EQ(dbengine::toInt16(rs->field("flooddirection")), 5);
}

// Tries to use each bad file both read-only and read-write. The error must have its number and
// name the path, and the attempt must neither create, remove nor change anything.
TEST(SqliteStoreFiles, BadFilesGiveTheirErrorAndAreLeftAlone) {
    skvtest::TempDir dir;
    const fs::path good = dir.path() / "good.mdb";
    dbtest::makePlaces(good);
    const std::string sound = dbtest::fileBytes(good);
    struct FileCase {
        const char* label;
        // Called once for each opening mode, so it has to work when its file or folder is already
        // there.
        std::function<fs::path()> make;
        std::int32_t error;
    };
    // SQLite itself takes a zero-byte file for a new, empty database, so refusing one is up to the
    // engine. Files that never were databases expect 3343; those cut short or damaged after a
    // valid header expect 3049.
    const FileCase cases[] = {
        {"missing file", [&] { return dir.path() / "nothere.mdb"; }, 3024},
        {"missing folder", [&] { return dir.path() / "nofolder" / "places.mdb"; }, 3024},
        {"folder",
         [&] {
             fs::create_directory(dir.path() / "folder.mdb");
             return dir.path() / "folder.mdb";
         },
         3051},
        {"zero bytes",
         [&] {
             skvtest::writeFile(dir.path() / "empty.mdb", "");
             return dir.path() / "empty.mdb";
         },
         3343},
        {"text renamed .mdb",
         [&] {
             skvtest::writeFile(dir.path() / "text.mdb", "name,state\nTampa,FL\n");
             return dir.path() / "text.mdb";
         },
         3343},
        {"truncated",
         [&] {
             // The SQLite header is exactly 100 bytes long, so the file still starts like a
             // database but holds no complete page.
             skvtest::writeFile(dir.path() / "cut.mdb", sound.substr(0, 100));
             return dir.path() / "cut.mdb";
         },
         3049},
        {"damaged pages",
         [&] {
             std::string bad = sound;
             // Starting at 100 spares the header, so the file is recognised and the damage lies in
             // the pages.
             for (std::size_t i = 100; i < bad.size(); ++i) bad[i] = static_cast<char>(0xA5);
             skvtest::writeFile(dir.path() / "bad.mdb", bad);
             return dir.path() / "bad.mdb";
         },
         3049},
    };
    for (const auto& c : cases) {
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (readOnly ? " read-only" : " read-write"));
            const fs::path p = c.make();
            const bool existed = fs::exists(p);
            // Only a regular file has bytes to compare; for the folder case the check is just that
            // it still exists.
            const std::string bytes = existed && fs::is_regular_file(p) ? dbtest::fileBytes(p) : "";
            // Goes through the whole sequence because the faults may show at different steps: a
            // path at opening, a damaged page perhaps only when it is read.
            const auto raised = raisedBy([&] {
                auto db = DBEngine::instance().openDatabase(p.string(), false, readOnly);
                auto rs = db->openRecordset("counties");
                rs->setIndex("primarykey");
                rs->seek("=", {"Dade County", "FL"});
                if (!readOnly)
                    rs->edit();
            });
            EXPECT_EQ(raised.number, c.error) << raised.description;
            EXPECT_NE(raised.description.find(p.string()), std::string::npos) << raised.description;
            // An opening that creates absent files, as SQLite can, would fail here in the
            // missing-file case.
            EXPECT_EQ(fs::exists(p), existed);
            if (existed && fs::is_regular_file(p)) {
                EXPECT_EQ(dbtest::fileBytes(p), bytes);
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "nofolder"));
}

}  // namespace
