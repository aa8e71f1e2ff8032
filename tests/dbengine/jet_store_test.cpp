// The Jet store against real .mdb files: the application's schema written by
// an independent Access-file library, and Access's own sample files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "db_test_util.h"
#include "dbengine/dbengine.h"
#include "dbengine/jet_file.h"
#include "jet_fixtures.h"
#include "seek_outcome.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dbengine::DBEngine;
using dbengine::Value;
using dbtest::raisedBy;

Value text(const char* s) {
    return Value{std::string(s)};
}
Value integer(std::int64_t i) {
    return Value{i};
}
Value single(float f) {
    return Value{static_cast<double>(f)};
}

using dbtest::Error;
using dbtest::Expected;
using dbtest::NoMatch;

struct JetCase {
    const char* file;  // relative to the fixtures folder
    const char* table;
    const char* index;
    std::vector<std::string> keys;
    const char* column;
    Expected expected;
};

void runCases(const std::vector<JetCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table + " " + c.column);
        const fs::path file = fs::path(SKYVANE_FIXTURES_DIR) / c.file;
        std::optional<Value> got;
        bool noMatch = false;
        const auto raised = raisedBy([&] {
            auto db = DBEngine::instance().openDatabase(file.string(), false, true);
            auto rs = db->openRecordset(c.table);
            rs->setIndex(c.index);
            rs->seek("=", c.keys);
            noMatch = rs->noMatch();
            if (!noMatch)
                got = rs->field(c.column);
            rs->close();
            db->close();
        });
        ASSERT_NO_FATAL_FAILURE(dbtest::expectSeekOutcome(c.expected, raised, noMatch, got));
    }
}

TEST(JetStore, ApplicationSchemaFiles) {
    SKIP_WITHOUT(dbtest::jetDir());
    runCases({
        {"jet/places.mdb", "cities", "Primarykey", {"Tampa", "FL"}, "latitude", single(27.95f)},
        {"jet/places.mdb", "cities", "Primarykey", {"Tampa", "FL"}, "longtitude", single(-82.46f)},
        {"jet/places.mdb",
         "cities",
         "Primarykey",
         {"Tampa", "FL"},
         "tidestation",
         text("St. Petersburg")},
        {"jet/places.mdb",
         "cities",
         "primarykey",
         {"PORTLAND", "me"},
         "flooddirection",
         integer(4)},
        {"jet/places.mdb",
         "cities",
         "Primarykey",
         {"Portland", "OR"},
         "flooddirection",
         integer(0)},
        {"jet/places.mdb", "cities", "Primarykey", {"Savannah", "GA"}, "tidestation", Value{}},
        {"jet/places.mdb",
         "cities",
         "Primarykey",
         {"Savannah", "GA"},
         "tidestationstate",
         text("GA")},
        {"jet/places.mdb", "cities", "Primarykey", {"Town0200  ", "ZZ"}, "state", text("ZZ")},
        {"jet/places.mdb", "cities", "Primarykey", {"Tampa", "GA"}, "name", NoMatch{}},
        {"jet/places.mdb",
         "counties",
         "primarykey",
         {"Dade County", "FL"},
         "countyfips",
         integer(25)},
        {"jet/places.mdb",
         "counties",
         "PrimaryKey",
         {"dade county", "MO"},
         "countyfips",
         integer(57)},
        {"jet/places.mdb", "counties", "primarykey", {"Dade County", "GA"}, "tidestation", Value{}},
        {"jet/places.mdb",
         "counties",
         "primarykey",
         {"Pinellas County", "FL"},
         "longtitude",
         single(-82.73f)},
        {"jet/places.mdb",
         "counties",
         "primarykey",
         {"Miami Dade County", "FL"},
         "name",
         NoMatch{}},
        {"jet/places.mdb", "counties", "primarykey", {"Dade County"}, "state", text("FL")},
        {"jet/zip.mdb", "zips", "zipindex", {"33602"}, "latitude", single(27.95f)},
        {"jet/zip.mdb", "zips", "zipindex", {"04101"}, "tidestationstate", text("ME")},
        {"jet/zip.mdb", "zips", "zipindex", {"00501"}, "tidestation", Value{}},
        {"jet/zip.mdb", "zips", "zipindex", {"97201"}, "longitude", single(-122.69f)},
        {"jet/zip.mdb", "zips", "zipindex", {"97202"}, "zip", NoMatch{}},
        {"jet/userdb.mdb",
         "user preferences",
         "userpref index",
         {"ADMIN"},
         "kelpollinterval",
         integer(15)},
        {"jet/userdb.mdb",
         "user preferences",
         "userpref index",
         {"admin"},
         "kelproxyidaddress",
         text("")},
        {"jet/userdb.mdb",
         "user preferences",
         "userpref index",
         {"ADMIN"},
         "kelproxyport",
         text("0")},
        {"jet/userdb.mdb", "user preferences", "userpref index", {"ADMIN"}, "htype", text("T")},
        {"jet/userdb.mdb",
         "user preferences",
         "userpref index",
         {"GUEST"},
         "kelproxypw",
         text("guestpw")},
        {"jet/userdb.mdb",
         "user preferences",
         "userpref index",
         {"GUEST"},
         "kelproxytype",
         integer(2)},
        {"jet/userdb.mdb", "up2", "userid", {"ADMIN"}, "skvrun", integer(-1)},
        {"jet/userdb.mdb", "up2", "userid", {"GUEST"}, "skvrun", integer(0)},
        {"jet/userdb.mdb", "up2", "userid", {"NOBODY"}, "skvrun", NoMatch{}},
        {"jet/places.mdb", "towns", "Primarykey", {"Tampa", "FL"}, "name", Error{3078, "towns"}},
        {"jet/places.mdb", "cities", "zipindex", {"Tampa", "FL"}, "name", Error{3800, "zipindex"}},
        {"jet/zip.mdb", "zips", "zipindex", {"33602", "FL"}, "zip", Error{3001, "zipindex"}},
    });
}

TEST(JetStore, EveryRowOfAMultiPageTableIsFound) {
    SKIP_WITHOUT(dbtest::jetDir());
    auto db =
        DBEngine::instance().openDatabase((dbtest::jetDir() / "places.mdb").string(), false, true);
    auto rs = db->openRecordset("cities");
    rs->setIndex("Primarykey");
    for (int i = 1; i <= 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Town%04d", i);
        rs->seek("=", {name, "ZZ"});
        ASSERT_FALSE(rs->noMatch()) << name;
        EXPECT_EQ(rs->field("name"), text(name));
    }
}

TEST(JetStore, ReadErrorsNameWhatIsMissing) {
    SKIP_WITHOUT(dbtest::jetDir());
    auto db =
        DBEngine::instance().openDatabase((dbtest::jetDir() / "places.mdb").string(), false, true);
    auto rs = db->openRecordset("counties");
    EXPECT_EQ(raisedBy([&] { rs->seek("=", {"Dade County", "FL"}); }).number, 3019);
    rs->setIndex("primarykey");
    rs->seek("=", {"Dade County", "TX"});
    ASSERT_TRUE(rs->noMatch());
    EXPECT_EQ(raisedBy([&] { rs->field("latitude"); }).number, 3021);
    rs->seek("=", {"Dade County", "GA"});
    const auto missing = raisedBy([&] { rs->field("longitude"); });
    EXPECT_EQ(missing.number, 3265);
    EXPECT_NE(missing.description.find("longitude"), std::string::npos);
    EXPECT_EQ(raisedBy([&] { dbengine::toText(rs->field("tidestation")); }).number, 94);
    EXPECT_EQ(raisedBy([&] { dbengine::toInt16(rs->field("tidestationstate")); }).number, 94);
    db->close();
    EXPECT_EQ(raisedBy([&] { rs->seek("=", {"Dade County", "FL"}); }).number, 3420);
}

// Writing through a database opened for writing is the writer's test
// (jet_writer_test); a read-only one refuses every change.
TEST(JetStore, EditAndUpdateOnAReadOnlyDatabaseAreRefusedAndTheFileStaysByteIdentical) {
    SKIP_WITHOUT(dbtest::jetDir());
    skvtest::TempDir dir;
    const fs::path copy = dir.path() / "places.mdb";
    fs::copy_file(dbtest::jetDir() / "places.mdb", copy);
    const std::string before = dbtest::fileBytes(copy);
    {
        auto db = DBEngine::instance().openDatabase(copy.string(), false, /*readOnly=*/true);
        auto rs = db->openRecordset("counties");
        rs->setIndex("primarykey");
        rs->seek("=", {"Dade County", "FL"});
        const auto edit = raisedBy([&] { rs->edit(); });
        EXPECT_EQ(edit.number, 3027);
        EXPECT_NE(edit.description.find(copy.string()), std::string::npos);
        EXPECT_EQ(raisedBy([&] { rs->setField("countyfips", integer(86)); }).number, 3020);
        EXPECT_EQ(raisedBy([&] { rs->update(); }).number, 3027);
        rs->close();
        db->close();
    }
    EXPECT_EQ(dbtest::fileBytes(copy), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(JetStore, IdleRefreshSeesAChangedFile) {
    SKIP_WITHOUT(dbtest::jetDir());
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no program replace a file another one holds open";
#endif
    skvtest::TempDir dir;
    const fs::path file = dir.path() / "zip.mdb";
    fs::copy_file(dbtest::jetDir() / "zip.mdb", file);
    auto db = DBEngine::instance().openDatabase(file.string(), false, true);
    auto rs = db->openRecordset("zips");
    rs->setIndex("zipindex");
    rs->seek("=", {"33602"});
    ASSERT_FALSE(rs->noMatch());
    // Another program replaces the file with a different one.
    fs::copy_file(dbtest::jetDir() / "places.mdb", dir.path() / "next.mdb");
    fs::rename(dir.path() / "next.mdb", file);
    rs->seek("=", {"33602"});
    EXPECT_FALSE(rs->noMatch()) << "without Idle the open file is still read";
    DBEngine::instance().idle(dbengine::kDbRefreshCache);
    EXPECT_EQ(raisedBy([&] { rs->seek("=", {"33602"}); }).number, 3078);  // no table "zips" now
}

TEST(JetStore, DamagedFilesGiveTheDamagedErrorNeverACrash) {
    SKIP_WITHOUT(dbtest::jetDir());
    const std::string sound = dbtest::fileBytes(dbtest::jetDir() / "places.mdb");
    struct DamageCase {
        const char* label;
        std::function<std::string()> make;
        std::int32_t error;
    };
    const std::size_t page = 4096;
    auto overwrite = [&](std::size_t from, std::size_t count, char byte) {
        std::string bad = sound;
        for (std::size_t i = from; i < from + count && i < bad.size(); ++i) bad[i] = byte;
        return bad;
    };
    const DamageCase cases[] = {
        {"truncated to one page", [&] { return sound.substr(0, page); }, 3049},
        {"cut in the middle of a page", [&] { return sound.substr(0, 10 * page + 100); }, 3049},
        {"data pages overwritten", [&] { return overwrite(37 * page, 3 * page, '\xA5'); }, 3049},
        {"row directory overwritten", [&] { return overwrite(37 * page + 12, 64, '\xFF'); }, 3049},
        {"header page scrambled after the signature",
         [&] { return overwrite(0x18, page - 0x18, '\x5A'); }, 3049},
    };
    skvtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = dir.path() / "places.mdb";
        skvtest::writeFile(file, c.make());
        const auto raised = raisedBy([&] {
            auto db = DBEngine::instance().openDatabase(file.string(), false, true);
            auto rs = db->openRecordset("counties");
            rs->setIndex("primarykey");
            rs->seek("=", {"County0100", "ZZ"});
            rs->field("name");
        });
        EXPECT_EQ(raised.number, c.error) << raised.description;
        EXPECT_NE(raised.description.find(file.string()), std::string::npos) << raised.description;
    }
}

TEST(JetStore, AccessSampleFiles) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    runCases({
        // Jet 3 (Access 97): code-page text, each number type, yes/no.
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "B", text("hijklmnop")},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "C", integer(2)},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "D", integer(222)},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "E", integer(333333333)},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "F", Value{444.555}},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "H", Value{3.5}},
        {"jet-samples/testV1997.mdb", "Table1", "PrimaryKey", {"abcdefg"}, "I", integer(-1)},
        {"jet-samples/testV1997.mdb", "Table1", "b", {"B"}, "I", integer(0)},
        {"jet-samples/testIndexCodesV1997.mdb",
         "Table1",
         "PrimaryKey",
         {"row161"},
         "data",
         text("AA\u00a1AA")},
        // Jet 4: compressed and full UCS-2 text.
        {"jet-samples/testUnicodeCompV2003.mdb", "Table", "Unicode", {"Мир"}, "ID", integer(3)},
        {"jet-samples/testUnicodeCompV2003.mdb",
         "Table",
         "PrimaryKey",
         {"5"},
         "Unicode",
         text("漢字仮名交じり文")},
        {"jet-samples/testUnicodeCompV2003.mdb",
         "Table",
         "PrimaryKey",
         {"7"},
         "Unicode",
         text("ümlaut")},
        // Null versus empty and present text.
        {"jet-samples/testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls1",
         "PrimaryKey",
         {"row1"},
         "data",
         Value{}},
        {"jet-samples/testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls1",
         "PrimaryKey",
         {"row0"},
         "data",
         text("stuff")},
        // Indexes over many pages, with numeric keys, in Jet 3 and Jet 4.
        {"jet-samples/compIndexTestV1997.mdb",
         "Table1",
         "CD_AGENTE",
         {"108"},
         "RS_AGENTE",
         text("abc")},
        {"jet-samples/compIndexTestV2000.mdb",
         "Table1",
         "CD_AGENTE",
         {"108"},
         "DC_AGENTE",
         text("def")},
        {"jet-samples/indexTestV1997.mdb", "Table1", "PrimaryKey", {"2"}, "data", text("baz11-2")},
        {"jet-samples/indexTestV2000.mdb", "Table1", "id", {"3"}, "data", text("baz13")},
        // Number keys compare by value, as the column's type: a text that is
        // not a number is refused.
        {"jet-samples/indexTestV2000.mdb", "Table1", "id", {"03"}, "data", text("baz13")},
        {"jet-samples/indexTestV2000.mdb", "Table1", "id", {" 3.0 "}, "data", text("baz13")},
        {"jet-samples/indexTestV1997.mdb",
         "Table1",
         "PrimaryKey",
         {"002"},
         "data",
         text("baz11-2")},
        {"jet-samples/compIndexTestV2000.mdb",
         "Table1",
         "CD_AGENTE",
         {"0108"},
         "DC_AGENTE",
         text("def")},
        {"jet-samples/indexTestV2000.mdb", "Table1", "id", {"three"}, "data", Error{3464, "id"}},
        {"jet/zip.mdb", "zips", "zipindex", {"501"}, "zip", NoMatch{}},
        // Compound indexes, whole and by their first column, and a
        // relationship's index.
        {"jet-samples/testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls2",
         "DataIndex",
         {"lots of stuff", "9087"},
         "row",
         text("row6")},
        {"jet-samples/testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls2",
         "DataIndex",
         {"SOME"},
         "row",
         text("row4")},
        {"jet-samples/testIndexPropertiesV2000.mdb",
         "TableIgnoreNulls2",
         "DataIndex",
         {"some", "1"},
         "row",
         NoMatch{}},
        {"jet-samples/indexTestV2000.mdb", "Table1", "Table2Table1", {"1"}, "data", text("baz11")},
        {"jet-samples/indexTestV1997.mdb", "Table1", "Table3Table1", {"13"}, "id", integer(3)},
    });
}

TEST(JetStore, OverflowRowsAreReadWhereTheyBelong) {
    SKIP_WITHOUT(dbtest::jetSamplesDir());
    for (const char* name : {"overflowTestV1997.mdb", "overflowTestV2000.mdb"}) {
        SCOPED_TRACE(name);
        dbengine::jet::JetFile file((dbtest::jetSamplesDir() / name).string());
        dbengine::jet::JetTable table(file, "Table1");
        std::vector<std::string> seen;
        table.scan({0, 1, 7}, [&](const dbengine::jet::RowRef&, const std::vector<Value>& v) {
            std::string row;
            for (const auto& x : v)
                row += (dbengine::isNull(x) ? std::string("-") : dbengine::toText(x)) + " ";
            seen.push_back(row);
        });
        const std::vector<std::string> expected = {
            "row1col1 - - ", "row2col1 row2col3 - ", "- row3col3 row3col9 ", "row4col1 row4col2 - ",
            "- row5col2 - ", "- row6col2 - ",        "row7col1 - - ",
        };
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
