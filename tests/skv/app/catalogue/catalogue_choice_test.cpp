// The entry a new installation gets for its home: the home is placed by the
// staged default databases exactly as start-up places it, and the entry is
// chosen from the catalogue the application folder ships.

#include "skv/app/catalogue/catalogue_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skv/prefs/location_lookup.h"
#include "support/fakes.h"

namespace {

// Checks which entry of the shipped catalogue is picked for a place on the globe. Homes given by
// name, ZIP code or county first go through the location databases to become a latitude and
// longitude, while the point cases pass coordinates straight to the choice. A last test uses small
// made-up catalogues for rules the shipped data does not isolate. The expected ids depend on the
// shipped regions, so a changed region box can change the results here. A warning while the file
// is read also fails the test that reads it.
std::vector<skv::CatalogueEntry> shippedCatalogue() {
    std::vector<std::string> warnings;
    auto entries = skv::readCatalogueFile(SKYVANE_SOURCE_DIR "/data/catalogue.json",
                                          [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return entries;
}

// htype says how hname is to be read: "T" for a town, "Z" for a ZIP code, "C" for a county. The
// ZIP case leaves hstate empty.
struct HomeCase {
    const char* label;
    const char* hname;
    const char* hstate;
    const char* htype;
    const char* expectedId;
};

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const HomeCase& c, std::ostream* os) {
    *os << c.label;
}

class HomeChoice : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeChoice, StartsWithTheEntryForTheHome) {
    const HomeCase& c = GetParam();
    const std::string appPath = SKYVANE_APP_DIR;
    skvtest::ScriptedDialogs dialogs;
    float latitude = 0, longitude = 0;
    rt::Int16 flood = 0, status = 0;
    std::string tide, tideState;
    // The results come back through the reference arguments; the position and status decide what
    // follows, and the flood and tide values are not checked.
    skv::getlczinfo(appPath, dialogs, c.hname, c.hstate, c.htype, latitude, longitude, flood, tide,
                    tideState, status);
    // Start-up's rule for a home the databases cannot place.
    if (status == -1 || (latitude == 0 && longitude == 0)) {
        // West longitudes are negative, so this is 27 north, 82 west, and the choice below is made
        // for that point.
        latitude = 27;
        longitude = -82;
    } else {
        // A home that was placed must not have raised a message on the way.
        EXPECT_TRUE(dialogs.shown.empty()) << c.hname << " was not found in the databases";
    }
    const auto entries = shippedCatalogue();
    const skv::CatalogueEntry* chosen = skv::chooseCatalogueEntry(entries, latitude, longitude);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->id, c.expectedId) << latitude << ", " << longitude;
}

INSTANTIATE_TEST_SUITE_P(
    UsHomes, HomeChoice,
    ::testing::Values(HomeCase{"Tampa", "Tampa", "FL", "T", "goes19-conus"},
                      HomeCase{"Boston", "Boston", "MA", "T", "goes19-conus"},
                      HomeCase{"Chicago", "Chicago", "IL", "T", "goes19-conus"},
                      HomeCase{"Denver", "Denver", "CO", "T", "goes18-conus"},
                      HomeCase{"PortlandOR", "Portland", "OR", "T", "goes18-conus"},
                      HomeCase{"Anchorage", "Anchorage", "AK", "T", "goes18-fd"},
                      HomeCase{"Honolulu", "Honolulu", "HI", "T", "goes18-fd"},
                      HomeCase{"SanJuan", "San Juan", "PR", "T", "goes19-fd"},
                      HomeCase{"BostonZip", "02108", "", "Z", "goes19-conus"},
                      HomeCase{"KingCounty", "King County", "WA", "C", "goes18-conus"},
                      HomeCase{"Unplaceable", "Atlantis", "FL", "T", "goes19-conus"}),
    [](const auto& info) { return std::string(info.param.label); });

struct PointCase {
    const char* label;
    double latitude;
    double longitude;
    const char* expectedId;
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.label << " (" << c.latitude << ", " << c.longitude << ")";
}

class PointChoice : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointChoice, ChoosesTheSmallestWideViewHoldingThePointOrTheNearest) {
    const PointCase& c = GetParam();
    const auto entries = shippedCatalogue();
    const skv::CatalogueEntry* chosen = skv::chooseCatalogueEntry(entries, c.latitude, c.longitude);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->id, c.expectedId);
    EXPECT_TRUE(chosen->wideView);
}

// The two points near -104 pin the region's western edge: -104.0 still belongs to goes19-conus,
// while -104.01 is already outside and goes to goes18-conus.
INSTANTIATE_TEST_SUITE_P(
    Elsewhere, PointChoice,
    ::testing::Values(PointCase{"London", 51.5, -0.13, "meteosat12-europe"},
                      PointCase{"Nairobi", -1.29, 36.82, "meteosat12-africa"},
                      PointCase{"Tokyo", 35.68, 139.69, "himawari-east-asia"},
                      PointCase{"Sydney", -33.87, 151.21, "himawari-oceania"},
                      PointCase{"SaoPaulo", -23.55, -46.63, "goes19-ssa"},
                      PointCase{"WestEdgeOfGoesEast", 40.0, -104.0, "goes19-conus"},
                      PointCase{"JustWestOfIt", 40.0, -104.01, "goes18-conus"},
                      // Held by no region: the nearest one.
                      PointCase{"Guam", 13.44, 144.79, "himawari-east-asia"},
                      PointCase{"Reykjavik", 64.15, -21.94, "meteosat12-europe"},
                      PointCase{"NorthPacific", 5.0, -150.0, "goes18-fd"}),
    [](const auto& info) { return std::string(info.param.label); });

// The box is written south, west, north, east. The addresses are built from the id and play no
// part in the choice.
skv::CatalogueEntry entry(const char* id, skv::RegionBox box, bool wide) {
    skv::CatalogueEntry e;
    e.id = id;
    e.region = box;
    e.wideView = wide;
    e.dayUrl = std::string("http://h/") + id + "/day.jpg";
    e.nightUrl = std::string("http://h/") + id + "/night.jpg";
    return e;
}

TEST(CatalogueChoice, SquareSectorsAreNeverChosenAndABoxMayCrossThe180thMeridian) {
    // The point 25, -85 lies in both "sector" and "americas"; the sector is smaller but not a wide
    // view, so it is passed over. "pacific" has its west edge at 160 and its east edge at -150,
    // which is 210 when counted eastward. It therefore holds 179.5 and also -179.5, which is 180.5
    // on that count.
    const std::vector<skv::CatalogueEntry> entries{entry("sector", {20, -90, 30, -80}, false),
                                                   entry("pacific", {-30, 160, 30, -150}, true),
                                                   entry("americas", {-60, -130, 60, -30}, true)};
    EXPECT_EQ(skv::chooseCatalogueEntry(entries, 25, -85)->id, "americas");
    EXPECT_EQ(skv::chooseCatalogueEntry(entries, 0, 179.5)->id, "pacific");
    EXPECT_EQ(skv::chooseCatalogueEntry(entries, 0, -179.5)->id, "pacific");
    // With no wide view in the list the answer is null, even though the box holds the point, so a
    // caller has to check before using it.
    EXPECT_EQ(skv::chooseCatalogueEntry({entry("sector", {20, -90, 30, -80}, false)}, 25, -85),
              nullptr);
}

}  // namespace
