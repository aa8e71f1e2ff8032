#include "skv/app/tray_status.h"

#include <gtest/gtest.h>

#include <string>

#include "app_fakes.h"

namespace {

using skvtest::FakeTray;
using skvtest::Journal;

struct TooltipCase {
    std::string name;
    std::string tooltip;
    std::string shown;
};

class TooltipCut : public ::testing::TestWithParam<TooltipCase> {};

TEST_P(TooltipCut, KeepsWhatTheSixtyFourByteRecordShows) {
    EXPECT_EQ(skv::cutTooltip(GetParam().tooltip), GetParam().shown);
}

const std::string k62(62, 'a');
const std::string k63(63, 'b');

void PrintTo(const TooltipCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TooltipCut,
    ::testing::Values(
        TooltipCase{"Empty", "", ""}, TooltipCase{"Short", "Skyvane", "Skyvane"},
        TooltipCase{"SixtyTwo", k62, k62}, TooltipCase{"SixtyThree", k63, k63},
        TooltipCase{"SixtyFour", k63 + "c", k63},
        TooltipCase{"LongRetrieveError",
                    "Skyvane retrieve error- The host did not answer within the time allowed "
                    "for the request.",
                    "Skyvane retrieve error- The host did not answer within the time"},
        // A two-byte character across the 63-byte edge is dropped whole.
        TooltipCase{"Utf8AcrossEdge", k62 + "\xC3\xA9xyz", k62},
        TooltipCase{"Utf8BeforeEdge", std::string(61, 'a') + "\xC3\xA9xyz",
                    std::string(61, 'a') + "\xC3\xA9"},
        TooltipCase{"FourByteAcrossEdge", std::string(61, 'a') + "\xF0\x9F\x8C\xA5" + "z",
                    std::string(61, 'a')},
        TooltipCase{"EmbeddedNul", std::string("Sky\0vane", 8), "Sky"}),
    [](const auto& info) { return info.param.name; });

struct TrayFixture : ::testing::Test {
    Journal journal;
    FakeTray tray{journal};
    skv::SkvContext ctx;
    skv::TrayStatus status{ctx, tray};
    void SetUp() override { ctx.appPath = "/opt/skyvane"; }
};

TEST_F(TrayFixture, AddShowsGoodCloudThenHidesWindow) {
    status.addtrayicon("Skyvane");
    EXPECT_EQ(journal, (Journal{"tray.add /opt/skyvane/goodcloud.ico [Skyvane]", "window.hide"}));
}

TEST_F(TrayFixture, StatusSelectsIconByExactOk) {
    const std::string longTip = "Skyvane retrieve error- " + std::string(80, 'x');
    status.settraystatus("OK", "Skyvane");
    status.settraystatus("NOTOK", longTip);
    status.settraystatus("ok", "Skyvane");
    status.settraystatus("OK ", "Skyvane");
    status.removetrayicon();
    EXPECT_EQ(journal,
              (Journal{"tray.modify /opt/skyvane/goodcloud.ico [Skyvane]",
                       "tray.modify /opt/skyvane/badcloud.ico [" + longTip.substr(0, 63) + "]",
                       "tray.modify /opt/skyvane/badcloud.ico [Skyvane]",
                       "tray.modify /opt/skyvane/badcloud.ico [Skyvane]", "tray.remove"}));
}

}  // namespace
