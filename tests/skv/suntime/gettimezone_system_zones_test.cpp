// The system time-zone adapter over real zones of the system database, set
// through TZ for each case.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <ostream>
#include <string>

#include "skv/platform/linux/timezone/system_timezone.h"
#include "skv/suntime/gettimezone.h"
#include "support/fakes.h"

namespace {

using skvtest::ScriptedDialogs;

// Sets TZ for one test and puts the previous value back.
class ScopedTz {
  public:
    // Copies the old value into a string before setenv, which may invalidate the pointer getenv
    // returned. The C library takes up the new zone at tzset.
    explicit ScopedTz(const std::string& zone) {
        if (const char* old = getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ScopedTz() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

  private:
    // Empty when TZ was not set at all, so the destructor can tell that from a TZ set to an empty
    // string and unset it again.
    std::optional<std::string> saved_;
};

// timegm reads the fields as UTC, so the result does not depend on the TZ in force. At noon UTC
// the local date is still the 15th in each zone of the table, even in Sydney, where it is 23:00 in
// January.
std::time_t utcNoon(int year, int month, int day) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return timegm(&t);
}

struct RealZoneCase {
    const char* zone;
    int month;  // of 2025, on the 15th
    skv::ZoneReport report;
    rt::Int16 zoneOffsetForSun;  // what start-up hands to sun
};

// GoogleTest finds this function through the type's namespace, so it must stay beside
// RealZoneCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RealZoneCase& c, std::ostream* os) {
    *os << c.zone << " month " << c.month;
}

class SystemZones : public ::testing::TestWithParam<RealZoneCase> {};

TEST_P(SystemZones, ReportTheZoneAndGiveTheOffsetOfTheDay) {
    const RealZoneCase& c = GetParam();
    // Must come before the adapter is built and read, and must outlive gettimezone, which reads
    // the adapter again.
    ScopedTz tz(c.zone);
    skv::SystemTimeZone system(utcNoon(2025, c.month, 15));
    const skv::ZoneReport r = system.read();
    EXPECT_EQ(r.state, c.report.state);
    EXPECT_EQ(r.bias, c.report.bias);
    EXPECT_EQ(r.daylightBias, c.report.daylightBias);

    skv::SkvContext ctx;
    ScriptedDialogs dialogs;
    skv::gettimezone(ctx.ZoneState, dialogs, system);
    EXPECT_TRUE(dialogs.shown.empty());
    const auto& z = ctx.ZoneState;
    // Offsets count hours behind UTC, so daylight time is subtracted: New York in July gives 5 - 1
    // = 4, Berlin in July -1 - 1 = -2.
    const int offset =
        z.daylightActive == rt::kTrue ? z.standardOffset - z.daylightAdjust : z.standardOffset;
    EXPECT_EQ(offset, c.zoneOffsetForSun);
}

constexpr int kStd = skv::kTimeZoneIdStandard;
constexpr int kDst = skv::kTimeZoneIdDaylight;

// Sydney has its daylight time in January. The time-zone database can describe Dublin's winter as
// negative daylight time, but the rows expect winter as standard time and summer as daylight time.
INSTANTIATE_TEST_SUITE_P(
    Database, SystemZones,
    ::testing::Values(RealZoneCase{"America/New_York", 7, {kDst, 300, -60}, 4},
                      RealZoneCase{"America/New_York", 1, {kStd, 300, -60}, 5},
                      RealZoneCase{"Europe/Berlin", 1, {kStd, -60, -60}, -1},
                      RealZoneCase{"Europe/Berlin", 7, {kDst, -60, -60}, -2},
                      RealZoneCase{"America/St_Johns", 1, {kStd, 210, -60}, 4},
                      RealZoneCase{"America/St_Johns", 7, {kDst, 210, -60}, 3},
                      RealZoneCase{"Asia/Kolkata", 7, {kStd, -330, 0}, -6},
                      RealZoneCase{"Asia/Tokyo", 1, {kStd, -540, 0}, -9},
                      RealZoneCase{"UTC", 7, {kStd, 0, 0}, 0},
                      RealZoneCase{"America/Phoenix", 7, {kStd, 420, 0}, 7},
                      RealZoneCase{"Australia/Sydney", 1, {kDst, -600, -60}, -11},
                      RealZoneCase{"Australia/Sydney", 7, {kStd, -600, -60}, -10},
                      RealZoneCase{"Europe/Dublin", 1, {kStd, 0, -60}, 0},
                      RealZoneCase{"Europe/Dublin", 7, {kDst, 0, -60}, -1}));

TEST(SystemZones, RestoreTheCallersZone) {
    const char* before = getenv("TZ");
    // Copied because ScopedTz changes the environment, after which the pointer in before may no
    // longer be valid.
    const std::string saved = before ? before : "";
    { ScopedTz tz("Asia/Tokyo"); }
    const char* after = getenv("TZ");
    EXPECT_EQ(after ? std::string(after) : std::string(), saved);
}

}  // namespace
