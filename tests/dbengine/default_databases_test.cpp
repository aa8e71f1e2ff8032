// The default databases generated at build time hold what the programs
// read and what placefix corrects.

#include <gtest/gtest.h>

#include <filesystem>

#include "db_test_util.h"
#include "dbengine/dbengine.h"

namespace {

namespace fs = std::filesystem;
using dbengine::DBEngine;
using dbengine::Value;

// Looks up one row by exact key. The index is set before the seek because the keys are matched
// against its columns, in the index's order. A miss shows in noMatch(), so callers check that
// before they read a field.
std::unique_ptr<dbengine::Recordset> seek(dbengine::Database& db, const char* table,
                                          const char* index, std::vector<std::string> keys) {
    auto rs = db.openRecordset(table);
    rs->setIndex(index);
    rs->seek("=", keys);
    return rs;
}

// SKYVANE_DEFAULT_DB_DIR must be defined at compile time as the folder of the generated databases.
std::unique_ptr<dbengine::Database> open(const char* name) {
    return DBEngine::instance().openDatabase((fs::path(SKYVANE_DEFAULT_DB_DIR) / name).string(),
                                             false, true);
}

TEST(DefaultDatabases, UserdbHoldsTheAdministratorRecord) {
    auto db = open("userdb.mdb");
    auto rs = seek(*db, "user preferences", "userpref index", {"ADMIN"});
    ASSERT_FALSE(rs->noMatch());
    // Numbers are converted before they are compared, so the stored numeric type is left open. The
    // texts below are compared as string values: kelproxyport has to hold the text "0", not the
    // number.
    const std::pair<const char*, int> numbers[] = {
        {"kelpoll", 1},          {"kelpollinterval", 15}, {"kelpoll2", 0},
        {"kelpollinterval2", 0}, {"kelpoll3", 0},         {"kelpollinterval3", 0},
        {"kelpollhangup", 0},    {"kelproxyauto", 0},     {"kelproxytunnel", 0},
        {"kelproxytype", 0},     {"kelstarttimer", 0},
    };
    for (const auto& [column, value] : numbers)
        EXPECT_EQ(dbengine::toInt16(rs->field(column)), value) << column;
    const std::pair<const char*, const char*> texts[] = {
        {"kelproxyidaddress", ""}, {"kelproxyidname", ""}, {"kelproxyport", "0"},
        {"kelproxyuserid", ""},    {"kelproxypw", ""},     {"hname", "Tampa"},
        {"hstate", "FL"},          {"htype", "T"},
    };
    for (const auto& [column, value] : texts)
        EXPECT_EQ(rs->field(column), Value{std::string(value)}) << column;
    auto up2 = seek(*db, "up2", "userid", {"ADMIN"});
    ASSERT_FALSE(up2->noMatch());
    EXPECT_EQ(dbengine::toInt16(up2->field("skvrun")), -1);
}

TEST(DefaultDatabases, PlacesHoldCitiesAndCountiesWithTheirOwnIndexNames) {
    auto db = open("places.mdb");
    auto tampa = seek(*db, "cities", "Primarykey", {"Tampa", "FL"});
    ASSERT_FALSE(tampa->noMatch());
    // Positions are checked in degrees with a tolerance: 27.95 with 0.2 accepts 27.75 to 28.15.
    // Western longitudes are negative.
    EXPECT_NEAR(dbengine::toSingle(tampa->field("latitude")), 27.95, 0.2);
    // The column is spelled "longtitude" in cities and counties but "longitude" in zips; each name
    // must match its table.
    EXPECT_NEAR(dbengine::toSingle(tampa->field("longtitude")), -82.46, 0.2);
    EXPECT_EQ(dbengine::toInt16(tampa->field("flooddirection")), 0);
    // An absent tide station is null, unlike the flood direction above, which is stored as 0.
    EXPECT_TRUE(dbengine::isNull(tampa->field("tidestation")));

    // Three states have a Dade County, so the name alone does not identify a row. Each state must
    // lead to its own code and position.
    const std::tuple<const char*, int, double, double> dade[] = {
        {"FL", 25, 25.8, -80.3}, {"GA", 83, 34.8, -85.5}, {"MO", 57, 37.5, -93.8}};
    for (const auto& [state, fips, lat, lon] : dade) {
        auto rs = seek(*db, "counties", "primarykey", {"Dade County", state});
        ASSERT_FALSE(rs->noMatch()) << state;
        EXPECT_EQ(dbengine::toInt16(rs->field("countyfips")), fips) << state;
        EXPECT_NEAR(dbengine::toSingle(rs->field("latitude")), lat, 0.3) << state;
        EXPECT_NEAR(dbengine::toSingle(rs->field("longtitude")), lon, 0.3) << state;
    }
    // The county is stored as "Dade County"; the longer name must miss.
    EXPECT_TRUE(seek(*db, "counties", "primarykey", {"Miami-Dade County", "FL"})->noMatch());
    // Index names and key texts are matched without regard to case.
    EXPECT_FALSE(seek(*db, "counties", "PrimaryKey", {"hillsborough county", "fl"})->noMatch());
}

TEST(DefaultDatabases, ZipCodesHaveTheirPosition) {
    auto db = open("zip.mdb");
    auto rs = seek(*db, "zips", "zipindex", {"33602"});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_NEAR(dbengine::toSingle(rs->field("latitude")), 27.95, 0.2);
    EXPECT_NEAR(dbengine::toSingle(rs->field("longitude")), -82.46, 0.2);
    EXPECT_EQ(dbengine::toInt16(rs->field("flooddirection")), 0);
    // An equality seek must report a miss for an unknown code instead of settling on a
    // neighbouring row.
    EXPECT_TRUE(seek(*db, "zips", "zipindex", {"00000"})->noMatch());
}

}  // namespace
