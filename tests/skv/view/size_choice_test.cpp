// The size fetched for the monitors: the smallest offered one that is not
// enlarged when fitted to the largest monitor.

#include "skv/view/size_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using skv::CatalogueEntry;
using skv::PictureSize;
using skv::view::Monitor;

// The own size is the catalogue's, the answer when no monitor is known. Each caller lists the
// offered sizes in ascending order.
CatalogueEntry offering(std::vector<PictureSize> sizes, PictureSize own) {
    CatalogueEntry e;
    e.width = own.width;
    e.height = own.height;
    e.sizeNaming = skv::SizeNaming::PathSegment;
    e.sizes = std::move(sizes);
    return e;
}

CatalogueEntry conus() {
    return offering({{625, 375}, {1250, 750}, {2500, 1500}, {5000, 3000}}, {2500, 1500});
}
// For a square picture the monitor's shorter side decides: 1808 serves 2560 x 1440, since 1808 >=
// 1440, but 3840 x 2160 needs 5424.
CatalogueEntry fullDisk() {
    return offering({{339, 339}, {678, 678}, {1808, 1808}, {5424, 5424}, {10848, 10848}},
                    {1808, 1808});
}
CatalogueEntry sector() {
    return offering({{300, 300}, {600, 600}, {1200, 1200}, {2400, 2400}}, {1200, 1200});
}
CatalogueEntry wms() {
    CatalogueEntry e;
    e.width = 1920;
    e.height = 1222;
    e.sizeNaming = skv::SizeNaming::WmsQuery;
    // A WMS entry is not held to the listed sizes. The size is computed in the shape of 1920 x
    // 1222, and 4096 x 4096 acts as a limit. For 1366 x 768 the width is 768 * 1920 / 1222 =
    // 1206.7, rounded up to 1207.
    e.sizes = {{1920, 1222}, {4096, 4096}};
    return e;
}

// A monitor of logical size at a scale factor, in physical pixels.
Monitor at(int width, int height, int scale) {
    return {width * scale, height * scale};
}

struct SizeCase {
    std::string name;
    std::vector<Monitor> monitors;
    PictureSize conus, fullDisk, sector, wms;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SizeForMonitors : public ::testing::TestWithParam<SizeCase> {};

// A size covers a monitor as soon as one side reaches it, because the picture is fitted whole.
// 2500 x 1500 covers 2560 x 1440 by its height: the scale is min(2560 / 2500, 1440 / 1500) = 0.96,
// so nothing is enlarged.
TEST_P(SizeForMonitors, IsTheSmallestOfferedSizeThatCoversTheLargestMonitor) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(skv::view::sizeForMonitors(c.monitors, conus()), c.conus);
    EXPECT_EQ(skv::view::sizeForMonitors(c.monitors, fullDisk()), c.fullDisk);
    EXPECT_EQ(skv::view::sizeForMonitors(c.monitors, sector()), c.sector);
    EXPECT_EQ(skv::view::sizeForMonitors(c.monitors, wms()), c.wms);
}

// The portrait case shows that the smaller monitor has no say: 1366 x 768 alone takes 2500 x 1500,
// but 1080 x 1920 has more pixels and 1250 covers its width. At the WMS limit the height is cut,
// not rounded up: 4096 * 1222 / 1920 = 2606.9 gives 2606. The case names become test names, so
// they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Monitors, SizeForMonitors,
    ::testing::Values(
        SizeCase{"laptop_1366x768",
                 {at(1366, 768, 1)},
                 {2500, 1500},
                 {1808, 1808},
                 {1200, 1200},
                 {1207, 768}},
        SizeCase{"laptop_1366x768_scale_2",
                 {at(1366, 768, 2)},
                 {5000, 3000},
                 {1808, 1808},
                 {2400, 2400},
                 {2414, 1536}},
        SizeCase{
            "full_hd", {at(1920, 1080, 1)}, {2500, 1500}, {1808, 1808}, {1200, 1200}, {1697, 1080}},
        SizeCase{"full_hd_scale_2",
                 {at(1920, 1080, 2)},
                 {5000, 3000},
                 {5424, 5424},
                 {2400, 2400},
                 {3394, 2160}},
        SizeCase{"qhd_reaches_conus_by_its_height",
                 {at(2560, 1440, 1)},
                 {2500, 1500},
                 {1808, 1808},
                 {2400, 2400},
                 {2263, 1440}},
        // No sector covers 5120 x 2880: the largest; WMS stops at its largest width.
        SizeCase{"qhd_scale_2",
                 {at(2560, 1440, 2)},
                 {5000, 3000},
                 {5424, 5424},
                 {2400, 2400},
                 {4096, 2606}},
        SizeCase{
            "uhd", {at(3840, 2160, 1)}, {5000, 3000}, {5424, 5424}, {2400, 2400}, {3394, 2160}},
        SizeCase{"two_monitors_the_larger_decides",
                 {at(1920, 1080, 1), at(2560, 1440, 1)},
                 {2500, 1500},
                 {1808, 1808},
                 {2400, 2400},
                 {2263, 1440}},
        SizeCase{"portrait_monitor_reached_by_width",
                 {at(1080, 1920, 1), at(1366, 768, 1)},
                 {1250, 750},
                 {1808, 1808},
                 {1200, 1200},
                 {1080, 688}},
        SizeCase{"none_known_keeps_the_catalogue_size",
                 {},
                 {2500, 1500},
                 {1808, 1808},
                 {1200, 1200},
                 {1920, 1222}}),
    [](const auto& info) { return info.param.name; });

TEST(SmallestSize, IsTheSmallestOfferedOrForWmsNoMoreThanItsOwn) {
    const std::vector<Monitor> fullHd{{1920, 1080}};
    EXPECT_EQ(skv::view::smallestSize(fullHd, conus()), (PictureSize{625, 375}));
    EXPECT_EQ(skv::view::smallestSize(fullHd, fullDisk()), (PictureSize{339, 339}));
    // 1080 rows need 1697 columns, fewer than the entry's own 1920, so the computed size stands.
    EXPECT_EQ(skv::view::smallestSize(fullHd, wms()), (PictureSize{1697, 1080}));
    // This monitor would call for 3394 x 2160, so the entry's own size caps the answer.
    EXPECT_EQ(skv::view::smallestSize({{3840, 2160}}, wms()), (PictureSize{1920, 1222}));
}

}  // namespace
