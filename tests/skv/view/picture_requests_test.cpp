// Which address an update fetches: catalogue pictures in the size for the
// monitors, small and at most hourly on a metered connection; typed
// addresses as they are.

#include "skv/view/picture_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using skv::view::MeteredMode;
using skv::view::Metering;
using skv::view::PictureRequests;
using skv::view::ViewChoices;

// Both addresses carry the size as a path segment, 2500x1500, and that segment is what a request
// swaps for another offered size.
const std::string kDay = "https://h.example/CONUS/GEOCOLOR/2500x1500.jpg";
const std::string kNight = "https://h.example/CONUS/13/2500x1500.jpg";

std::vector<skv::CatalogueEntry> catalogue() {
    skv::CatalogueEntry e;
    e.id = "conus";
    e.dayUrl = kDay;
    e.nightUrl = kNight;
    // Width and height are the entry's own size, the one kDay and kNight spell out; it is also one
    // of the offered sizes.
    e.width = 2500;
    e.height = 1500;
    e.sizeNaming = skv::SizeNaming::PathSegment;
    e.sizes = {{625, 375}, {1250, 750}, {2500, 1500}, {5000, 3000}};
    return {e};
}

PictureRequests requests(MeteredMode metered = MeteredMode::Careful) {
    ViewChoices choices;
    choices.metered = metered;
    PictureRequests r(catalogue(), choices);
    // Unless a test sets other monitors, it runs with this one. Fitting 2500 x 1500 to it would
    // enlarge the picture by 2160 / 1500 = 1.44, so 5000 x 3000 is chosen.
    r.setMonitors({{3840, 2160}});
    return r;
}

constexpr std::uint32_t kMinute = 60 * 1000;

TEST(PictureRequests, CatalogueAddressesInAnySizeGetTheSizeForTheMonitors) {
    PictureRequests r = requests();
    EXPECT_EQ(r.request(kDay, Metering::Unmetered, 0).address,
              "https://h.example/CONUS/GEOCOLOR/5000x3000.jpg");
    // The address is the night picture in an offered size that is not the entry's own, and it is
    // still recognised. Unknown metering counts as not metered.
    EXPECT_EQ(r.request("https://h.example/CONUS/13/625x375.jpg", Metering::Unknown, 1).address,
              "https://h.example/CONUS/13/5000x3000.jpg");
    EXPECT_TRUE(r.setMonitors({{1920, 1080}}));
    // The return value tells a changed list from a repeated one.
    EXPECT_FALSE(r.setMonitors({{1920, 1080}}));
    // At 1920 x 1080 the next smaller size, 1250 x 750, would be enlarged by 1.44, so the address
    // already names the right size.
    EXPECT_EQ(r.request(kNight, Metering::Unmetered, 2).address, kNight);
    EXPECT_EQ(r.sizeFor(kNight), (skv::PictureSize{2500, 1500}));
}

TEST(PictureRequests, TypedAddressesAreFetchedAsTheyAreEvenOnAMeteredConnection) {
    PictureRequests r = requests();
    // None of these counts as a catalogue address: the second has a size the entry does not offer,
    // and the third adds a query to one that would match.
    for (const std::string typed :
         {"http://example.org/mine.jpg", "https://h.example/CONUS/GEOCOLOR/700x420.jpg",
          "https://h.example/CONUS/GEOCOLOR/2500x1500.jpg?fresh"}) {
        for (std::uint32_t minute = 0; minute < 3; ++minute) {
            const auto request = r.request(typed, Metering::Metered, minute * kMinute);
            EXPECT_EQ(request.address, typed);
            EXPECT_TRUE(request.skipped.empty());
        }
        EXPECT_FALSE(r.sizeFor(typed).has_value());
    }
}

TEST(PictureRequests, AMeteredConnectionGetsTheSmallestSizeAtMostOnceAnHour) {
    PictureRequests r = requests();
    // This is 65,536 ms before the wrap, so the request 59 minutes later carries a smaller number
    // than the first. Only an unsigned 32-bit difference gives the true 3,540,000 ms.
    const std::uint32_t start = 0xFFFF0000u;  // the tick counter wraps within the hour
    EXPECT_EQ(r.request(kDay, Metering::Metered, start).address,
              "https://h.example/CONUS/GEOCOLOR/625x375.jpg");
    const auto tooSoon = r.request(kDay, Metering::Metered, start + 59 * kMinute);
    EXPECT_TRUE(tooSoon.address.empty());
    EXPECT_NE(tooSoon.skipped.find("metered connection"), std::string::npos) << tooSoon.skipped;
    // Exactly 60 minutes is enough, and the refusal at 59 minutes has not restarted the hour.
    EXPECT_EQ(r.request(kNight, Metering::Metered, start + 60 * kMinute).address,
              "https://h.example/CONUS/13/625x375.jpg");
    // Off the metered connection the pace and the size are the usual ones.
    EXPECT_EQ(r.request(kDay, Metering::Unmetered, start + 61 * kMinute).address,
              "https://h.example/CONUS/GEOCOLOR/5000x3000.jpg");
}

TEST(PictureRequests, MeteredNormalTreatsAMeteredConnectionLikeAnyOther) {
    PictureRequests r = requests(MeteredMode::Normal);
    // Asks at 0 and 15 minutes; the careful mode would refuse the second.
    for (std::uint32_t minute = 0; minute < 30; minute += 15) {
        const auto request = r.request(kDay, Metering::Metered, minute * kMinute);
        EXPECT_EQ(request.address, "https://h.example/CONUS/GEOCOLOR/5000x3000.jpg");
        EXPECT_TRUE(request.skipped.empty());
    }
}

TEST(MeteringFromNetworkManager, CountsYesAndGuessedYesAsMetered) {
    using skv::view::meteringFromNetworkManager;
    EXPECT_EQ(meteringFromNetworkManager(0), Metering::Unknown);
    EXPECT_EQ(meteringFromNetworkManager(1), Metering::Metered);
    EXPECT_EQ(meteringFromNetworkManager(2), Metering::Unmetered);
    EXPECT_EQ(meteringFromNetworkManager(3), Metering::Metered);
    EXPECT_EQ(meteringFromNetworkManager(4), Metering::Unmetered);
    // 5 lies outside NetworkManager's values 0 to 4 and falls back to Unknown.
    EXPECT_EQ(meteringFromNetworkManager(5), Metering::Unknown);
}

}  // namespace
