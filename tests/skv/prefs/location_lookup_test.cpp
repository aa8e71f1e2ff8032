// Looking the home place up in places.mdb and zip.mdb, against SQLite
// databases made here and against the Jet sample files: the same named rows
// give the same answers from both stores.

#include "skv/prefs/location_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "prefs_databases.h"
#include "support/fakes.h"

namespace {

using prefstest::AppFolder;
using skvtest::ScriptedDialogs;
using ::testing::EndsWith;

constexpr const char* kTail = " occurred in tabs, general, getlczinfo";

// The outputs of one call; they start at values no record holds, so an
// output that was not written shows.
struct Outputs {
    float latitude = -999.0F;
    float longitude = -999.0F;
    rt::Int16 flooddirection = -99;
    std::string tidestation = "unset";
    std::string tidestationstate = "unset";
    rt::Int16 lookupstatus = 99;
};

enum class Store { Sqlite, Jet };

class Lookup : public ::testing::TestWithParam<Store> {
  protected:
    void SetUp() override {
        if (GetParam() == Store::Jet) {
            if (!prefstest::haveJetFixtures()) {
                GTEST_SKIP() << "Jet sample databases not found in " << prefstest::jetDir();
            }
            app.copyJetPlaces();
        } else {
            app.makeSqlitePlaces();
        }
        appPath = app.path();
    }

    Outputs lookup(const std::string& hname, const std::string& hstate, const std::string& htype) {
        Outputs o;
        skv::getlczinfo(appPath, dialogs, hname, hstate, htype, o.latitude, o.longitude,
                        o.flooddirection, o.tidestation, o.tidestationstate, o.lookupstatus);
        return o;
    }

    AppFolder app;
    std::string appPath;
    ScriptedDialogs dialogs;
};

struct Found {
    const char* hname;
    const char* hstate;
    const char* htype;
    float latitude;
    float longitude;
    rt::Int16 flooddirection;
    const char* tidestation;
    const char* tidestationstate;
};

TEST_P(Lookup, FoundPlacesFillEveryOutput) {
    const Found cases[] = {
        {"Tampa", "FL", "T", 27.95F, -82.46F, 2, "St. Petersburg", "FL"},
        {"Portland", "ME", "L", 43.66F, -70.26F, 4, "Portland", "ME"},
        {"Portland", "OR", "T", 45.52F, -122.68F, 0, "Portland", "OR"},
        // A station without a name: neither of the two is kept.
        {"Savannah", "GA", "T", 32.08F, -81.09F, 3, "", ""},
        {"Dade County", "FL", "C", 25.61F, -80.50F, 1, "Miami Beach", "FL"},
        {"Dade County", "GA", "C", 34.85F, -85.50F, 0, "", ""},
        // Zip codes take no state and read the "longitude" column.
        {"33602", "whatever", "Z", 27.95F, -82.46F, 2, "St. Petersburg", "FL"},
        {"97201", "", "Z", 45.51F, -122.69F, 0, "Portland", "OR"},
        {"00501", "NY", "Z", 40.81F, -73.04F, 0, "", ""},
    };
    for (const Found& c : cases) {
        SCOPED_TRACE(std::string(c.htype) + " " + c.hname + " " + c.hstate);
        const Outputs o = lookup(c.hname, c.hstate, c.htype);
        EXPECT_EQ(o.latitude, c.latitude);
        EXPECT_EQ(o.longitude, c.longitude);
        EXPECT_EQ(o.flooddirection, c.flooddirection);
        EXPECT_EQ(o.tidestation, c.tidestation);
        EXPECT_EQ(o.tidestationstate, c.tidestationstate);
        EXPECT_EQ(o.lookupstatus, 0);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(Lookup, CityNotFoundIsReportedWithoutADialog) {
    for (const auto& [name, state] : {std::pair{"Nowhere", "FL"}, std::pair{"Tampa", "GA"}}) {
        const Outputs o = lookup(name, state, "T");
        EXPECT_EQ(o.lookupstatus, -1);
        EXPECT_EQ(o.latitude, -999.0F);
        EXPECT_EQ(o.longitude, -999.0F);
        EXPECT_EQ(o.flooddirection, -99);
        EXPECT_EQ(o.tidestation, "unset");
        EXPECT_EQ(o.tidestationstate, "unset");
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(Lookup, UnknownKindsDoNothing) {
    for (const char* htype : {"t", "z", "X", "", "TT"}) {
        const Outputs o = lookup("Tampa", "FL", htype);
        EXPECT_EQ(o.lookupstatus, 0);
        EXPECT_EQ(o.latitude, -999.0F);
        EXPECT_EQ(o.tidestation, "unset");
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// A county or zip code that is not there: the reads have no current record.
// Retry goes through a dialog for each read and for the Null test, which
// empties both tide outputs; Cancel stops at the first.
TEST_P(Lookup, MissingCountyOrZipAsksForEachReadUntilCancel) {
    for (const auto& [name, type] : {std::pair{"Nowhere County", "C"}, std::pair{"99999", "Z"}}) {
        SCOPED_TRACE(type);
        {
            ScriptedDialogs retry;
            retry.answers = {skv::kBoxRetry, skv::kBoxRetry, skv::kBoxRetry, skv::kBoxRetry};
            Outputs o;
            skv::getlczinfo(appPath, retry, name, "FL", type, o.latitude, o.longitude,
                            o.flooddirection, o.tidestation, o.tidestationstate, o.lookupstatus);
            ASSERT_EQ(retry.shown.size(), 4U);
            for (const auto& box : retry.shown) {
                EXPECT_THAT(box.text, EndsWith(kTail));
                EXPECT_EQ(box.title, "Application Error");
                EXPECT_EQ(box.buttons, skv::BoxButtons::RetryCancel);
            }
            EXPECT_EQ(o.lookupstatus, 0);
            EXPECT_EQ(o.latitude, -999.0F);
            EXPECT_EQ(o.longitude, -999.0F);
            EXPECT_EQ(o.flooddirection, -99);
            EXPECT_EQ(o.tidestation, "");
            EXPECT_EQ(o.tidestationstate, "");
        }
        {
            ScriptedDialogs cancel;
            cancel.answers = {skv::kBoxCancel};
            Outputs o;
            skv::getlczinfo(appPath, cancel, name, "FL", type, o.latitude, o.longitude,
                            o.flooddirection, o.tidestation, o.tidestationstate, o.lookupstatus);
            ASSERT_EQ(cancel.shown.size(), 1U);
            EXPECT_EQ(o.lookupstatus, 0);
            EXPECT_EQ(o.latitude, -999.0F);
            EXPECT_EQ(o.tidestation, "unset");
        }
    }
}

// Without the database every step that needs it fails: the opening, the
// recordset, the index, the seek, four reads and the Null test, and the two
// closes. Each gets its own dialog when answered with Retry.
TEST_P(Lookup, MissingDatabaseGivesADialogForEveryStep) {
    std::filesystem::remove(app.placesDb());
    dialogs.answers.assign(11, skv::kBoxRetry);
    const Outputs o = lookup("Dade County", "FL", "C");
    ASSERT_EQ(dialogs.shown.size(), 10U);
    EXPECT_THAT(dialogs.shown[0].text, ::testing::HasSubstr("places.mdb"));
    for (const auto& box : dialogs.shown) EXPECT_THAT(box.text, EndsWith(kTail));
    EXPECT_EQ(dialogs.shown[1].text,
              "Object variable or With block variable not set" + std::string(kTail));
    EXPECT_EQ(o.latitude, -999.0F);
    EXPECT_EQ(o.tidestation, "");
    EXPECT_EQ(o.lookupstatus, 0);
}

void PrintTo(Store store, std::ostream* os) {
    *os << (store == Store::Sqlite ? "SQLite store" : "Jet store");
}

INSTANTIATE_TEST_SUITE_P(Stores, Lookup, ::testing::Values(Store::Sqlite, Store::Jet),
                         [](const auto& info) {
                             return info.param == Store::Sqlite ? std::string("Sqlite")
                                                                : std::string("Jet");
                         });

// Values only a made database can hold.
TEST(LookupSqlite, NullOrOversizedValuesAskAndTheOtherColumnsAreStillRead) {
    AppFolder app;
    prefstest::execSql(app.placesDb(), std::string(prefstest::kPlacesSql) +
                                           "INSERT INTO cities VALUES ('Nulltown', 'ZZ', NULL, "
                                           "-70.5, 40000, 'Harbor', NULL);");
    const std::string appPath = app.path();
    ScriptedDialogs dialogs;
    dialogs.answers = {skv::kBoxRetry, skv::kBoxRetry};
    Outputs o;
    skv::getlczinfo(appPath, dialogs, "Nulltown", "ZZ", "T", o.latitude, o.longitude,
                    o.flooddirection, o.tidestation, o.tidestationstate, o.lookupstatus);
    ASSERT_EQ(dialogs.shown.size(), 2U);
    EXPECT_EQ(dialogs.shown[0].text, "Invalid use of Null" + std::string(kTail));
    EXPECT_EQ(dialogs.shown[1].text, "Overflow" + std::string(kTail));
    EXPECT_EQ(o.latitude, -999.0F);
    EXPECT_EQ(o.longitude, -70.5F);
    EXPECT_EQ(o.flooddirection, -99);
    // A station name with a Null state: both outputs empty.
    EXPECT_EQ(o.tidestation, "");
    EXPECT_EQ(o.tidestationstate, "");
    EXPECT_EQ(o.lookupstatus, 0);
}

// The tide test reads both columns: a table without "tidestationstate" fails
// it even for a record whose "tidestation" is Null. Cancel leaves both tide
// outputs as they were; Retry empties them.
TEST(LookupSqlite, TideTestWithAMissingColumnAsks) {
    AppFolder app;
    prefstest::execSql(app.placesDb(),
                       "CREATE TABLE cities (name TEXT(50), state TEXT(2), latitude SINGLE, "
                       "longtitude SINGLE, flooddirection SMALLINT, tidestation TEXT(50));"
                       "CREATE UNIQUE INDEX \"cities/Primarykey\" ON cities (name, state);"
                       "INSERT INTO cities VALUES ('Inland', 'KS', 38.5, -98.5, 0, NULL);");
    const std::string appPath = app.path();
    for (const int answer : {skv::kBoxCancel, skv::kBoxRetry}) {
        SCOPED_TRACE(answer);
        ScriptedDialogs dialogs;
        dialogs.answers = {answer};
        Outputs o;
        skv::getlczinfo(appPath, dialogs, "Inland", "KS", "T", o.latitude, o.longitude,
                        o.flooddirection, o.tidestation, o.tidestationstate, o.lookupstatus);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_THAT(dialogs.shown[0].text, EndsWith(kTail));
        EXPECT_EQ(o.latitude, 38.5F);
        EXPECT_EQ(o.flooddirection, 0);
        const std::string tide = answer == skv::kBoxCancel ? "unset" : "";
        EXPECT_EQ(o.tidestation, tide);
        EXPECT_EQ(o.tidestationstate, tide);
    }
}

}  // namespace
