// The home's position as start-up and the settings window both take it: the
// places databases' latitude and longitude, or nothing (and then latitude 27,
// longitude -82) when no home is set or the databases cannot place it.

#include "skv/prefs/home_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "prefs_databases.h"
#include "support/fakes.h"

namespace {

struct HomeCase {
    const char* label;
    const char* hname;
    const char* hstate;
    const char* htype;
    std::optional<skv::HomePositionRecord> found;
};

const HomeCase kHomes[] = {
    {"a city", "Savannah", "GA", "T", skv::HomePositionRecord{32.08F, -81.09F}},
    {"a county", "Dade County", "MO", "C", skv::HomePositionRecord{37.43F, -93.85F}},
    {"a zip code, its state unused", "97201", "XX", "Z", skv::HomePositionRecord{45.51F, -122.69F}},
    {"no home set", "Savannah", "GA", "", std::nullopt},
    {"a city the databases do not hold", "Atlantis", "GA", "T", std::nullopt},
    {"a kind of place that is not looked up", "Savannah", "GA", "X", std::nullopt},
};

TEST(HomeLookup, PlacesTheHomeOrFindsNothing) {
    prefstest::AppFolder app;
    app.makeSqlitePlaces();
    for (const HomeCase& c : kHomes) {
        SCOPED_TRACE(c.label);
        skvtest::ScriptedDialogs dialogs;
        const auto got = skv::lookUpHome(app.path(), dialogs, c.hname, c.hstate, c.htype);
        const skv::HomePositionRecord position =
            skv::homePositionOrDefault(app.path(), dialogs, c.hname, c.hstate, c.htype);
        EXPECT_TRUE(dialogs.shown.empty());
        ASSERT_EQ(got.has_value(), c.found.has_value());
        const skv::HomePositionRecord expected = c.found.value_or(skv::HomePositionRecord{27, -82});
        if (got) {
            EXPECT_EQ(got->latitude, expected.latitude);
            EXPECT_EQ(got->longitude, expected.longitude);
        }
        EXPECT_EQ(position.latitude, expected.latitude);
        EXPECT_EQ(position.longitude, expected.longitude);
    }
}

// A lookup that fails half-way and is answered Retry keeps what it read.
TEST(HomeLookup, AfterRetryTheValuesReadSoFarCount) {
    prefstest::AppFolder app;
    prefstest::execSql(app.placesDb(), std::string(prefstest::kPlacesSql) +
                                           "INSERT INTO cities VALUES ('Nulltown', 'ZZ', NULL, "
                                           "-70.5, 0, NULL, NULL);");
    skvtest::ScriptedDialogs dialogs;
    dialogs.answers = {skv::kBoxRetry};
    const auto got = skv::lookUpHome(app.path(), dialogs, "Nulltown", "ZZ", "T");
    ASSERT_EQ(dialogs.shown.size(), 1U);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->latitude, 0.0F);
    EXPECT_EQ(got->longitude, -70.5F);
}

}  // namespace
