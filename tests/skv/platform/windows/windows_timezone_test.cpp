// The system's time zone as the Windows adapter reports it, for the zone the
// run's TZ names (Wine takes the zone from TZ). The expected standard and
// daylight biases come from SKYVANE_EXPECTED_ZONE ("bias,daylightBias").

#include "skv/platform/windows/windows_timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(WindowsTimeZone, ReportsTheBiasesOfTheZoneTzNames) {
    const char* expected = std::getenv("SKYVANE_EXPECTED_ZONE");
    ASSERT_NE(expected, nullptr) << "run through CTest, which sets TZ and SKYVANE_EXPECTED_ZONE";
    const std::string text = expected;
    const auto comma = text.find(',');
    ASSERT_NE(comma, std::string::npos) << text;
    const int bias = std::stoi(text.substr(0, comma));
    const int daylightBias = std::stoi(text.substr(comma + 1));

    skv::WindowsTimeZone zone;
    const skv::ZoneReport report = zone.read();
    EXPECT_EQ(report.bias, bias) << "TZ=" << std::getenv("TZ");
    EXPECT_EQ(report.daylightBias, daylightBias) << "TZ=" << std::getenv("TZ");
    if (daylightBias == 0) {
        EXPECT_EQ(report.state, skv::kTimeZoneIdStandard);
    } else {
        EXPECT_TRUE(report.state == skv::kTimeZoneIdStandard ||
                    report.state == skv::kTimeZoneIdDaylight)
            << report.state;
    }
}

}  // namespace
