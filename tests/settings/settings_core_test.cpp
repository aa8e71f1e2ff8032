// What the settings window stands on: completion over the places, the
// preference record written all or nothing, the autostart entry and the
// running skv's lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "settings/fetch_explanation.h"
#include "settings/linux/xdg_autostart_entry.h"
#include "settings/place_source.h"
#include "settings/preference_store.h"
#include "settings/proxy_fields.h"
#include "settings/running_skv.h"
#include "settings/sun_times_text.h"
#include "settings_test_support.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::readFile;
using skvtest::writeFile;

// ---- completion over the staged default databases ----

const skv::PlaceIndex& defaultPlaces() {
    static const skv::PlaceIndex index =
        skv::loadPlaceIndex(SKYVANE_APP_DIR, [](const std::string& w) { ADD_FAILURE() << w; });
    return index;
}

std::vector<std::string> labels(const std::string& typed) {
    std::vector<std::string> out;
    for (const auto* p : defaultPlaces().complete(typed, 50)) out.push_back(p->label);
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& label) {
    return std::find(list.begin(), list.end(), label) != list.end();
}

TEST(PlaceCompletion, FindsCitiesCountiesAndZipCodesOfTheDefaultDatabases) {
    EXPECT_EQ(defaultPlaces().size(), 42555U + 29823U + 3218U);
    const auto portl = labels("Portl");
    EXPECT_TRUE(has(portl, "Portland, OR"));
    EXPECT_TRUE(has(portl, "Portland, ME"));
    EXPECT_EQ(labels("  portland, or"), (std::vector<std::string>{"Portland, OR"}));

    const auto* oregon = defaultPlaces().find("portland, or");
    ASSERT_NE(oregon, nullptr);
    EXPECT_EQ(oregon->hname, "Portland");
    EXPECT_EQ(oregon->hstate, "OR");
    EXPECT_EQ(oregon->htype, "T");

    const auto county = labels("Multnomah");
    ASSERT_EQ(county, (std::vector<std::string>{"Multnomah County, OR"}));
    EXPECT_EQ(defaultPlaces().find("Multnomah County, OR")->htype, "C");

    const auto zip = defaultPlaces().complete("97201", 5);
    ASSERT_EQ(zip.size(), 1U);
    EXPECT_EQ(zip[0]->htype, "Z");
    EXPECT_EQ(zip[0]->hname, "97201");
    // Shown with the city nearest to it.
    const std::string shown = defaultPlaces().displayLabel(*zip[0]);
    EXPECT_TRUE(shown.starts_with("97201 (") && shown.ends_with(", OR)")) << shown;

    EXPECT_TRUE(labels("Atlantis").empty());
    EXPECT_TRUE(labels("").empty());
    EXPECT_EQ(defaultPlaces().find("Portl"), nullptr);
}

// A zip code is shown with a real city: the ZIP data names some zip codes
// after the firm, office or mail facility that owns them, and those names
// would otherwise be the nearest "city" of the zip codes around them.
TEST(PlaceCompletion, ZipCodesAreShownWithTheCityTheyBelongTo) {
    const struct {
        const char* zip;
        const char* shown;
    } cases[] = {
        {"97201", "97201 (Portland, OR)"},     // beside "Us Bank"
        {"97253", "97253 (Portland, OR)"},     // "Us Bank" itself
        {"20373", "20373 (Washington, DC)"},   // "Naval Anacost Annex"
        {"85096", "85096 (Phoenix, AZ)"},      // "Census Bureau"
        {"90090", "90090 (Los Angeles, CA)"},  // "Dodgertown"
        {"00501", "00501 (Holtsville, NY)"},   // an ordinary one
        {"09001", "09001"},                    // a military post office abroad
    };
    for (const auto& c : cases) {
        const auto* zip = defaultPlaces().find(c.zip);
        ASSERT_NE(zip, nullptr) << c.zip;
        EXPECT_EQ(defaultPlaces().displayLabel(*zip), c.shown);
    }
}

// Zip codes are shown with the nearest city, so no city row may carry the
// kinds of non-place names the ZIP data has: firms, banks, insurers, offices,
// mail facilities, military post offices. Real places with such words stay.
TEST(PlaceCompletion, NoCityOfTheDefaultDatabaseIsAFirmOrAnOffice) {
    const std::regex nonPlace(
        R"(\b(bank|banks|ins|insurance|inc|corp|co|comp|company|lottery|brm|bmc|abmps|abumps|mail|)"
        R"(firm|firms|telephone|tel|electric|elec|pwr|lending|dept|assoc|express|systems|card|)"
        R"(bureau|census|fac|facility|boxes|box|games|apo|fpo|dpo)\b|at&t)",
        std::regex::icase);
    const std::set<std::string> realPlaces = {
        "Banks, AL",         "Banks, AR",     "Box Springs, GA", "Banks, ID",     "Bureau, IL",
        "Red Banks, MS",     "Box Elder, MT", "Cut Bank, MT",    "Red Bank, NJ",  "Banks, OR",
        "Alum Bank, PA",     "Box Elder, SD", "Dime Box, TX",    "Telephone, TX", "Paint Bank, VA",
        "Electric City, WA", "East Bank, WV", "Green Bank, WV"};
    std::vector<std::string> found;
    std::size_t cities = 0;
    for (const char first : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        for (const auto* p : defaultPlaces().complete(std::string(1, first), 100000)) {
            if (p->htype != "T")
                continue;
            ++cities;
            if (std::regex_search(p->hname, nonPlace) && !realPlaces.count(p->label))
                found.push_back(p->label);
        }
    }
    EXPECT_EQ(cities, 29823U);
    EXPECT_TRUE(found.empty()) << found.size() << " such names, the first " << found.front();
}

TEST(PlaceCompletion, StopsAtTheAskedNumberInLabelOrder) {
    const auto some = defaultPlaces().complete("S", 7);
    ASSERT_EQ(some.size(), 7U);
    for (std::size_t i = 1; i < some.size(); ++i)
        EXPECT_LE(skv::foldForMatching(some[i - 1]->label), skv::foldForMatching(some[i]->label));
}

TEST(PlaceCompletion, ReadsTheWeatherApplicationsJetDatabasesToo) {
    const fs::path jet = fs::path(SKYVANE_FIXTURES_DIR) / "jet";
    if (!fs::exists(jet / "places.mdb"))
        GTEST_SKIP() << "the Jet sample databases are not at " << jet;
    skvtest::TempDir app;
    fs::create_directory(app.path() / "database");
    for (const char* db : {"places.mdb", "zip.mdb"})
        fs::create_symlink(jet / db, app.path() / "database" / db);
    std::vector<std::string> warnings;
    const skv::PlaceIndex index =
        skv::loadPlaceIndex(app.str(), [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::vector<std::string> portland;
    for (const auto* p : index.complete("portland", 5)) portland.push_back(p->label);
    EXPECT_EQ(portland, (std::vector<std::string>{"Portland, ME", "Portland, OR"}));
    const auto* dade = index.find("Dade County, MO");
    ASSERT_NE(dade, nullptr);
    EXPECT_EQ(dade->htype, "C");
}

// ---- proxy port ----

TEST(ProxyPort, AcceptsNoProxyAndOneTo65535Only) {
    for (const char* ok : {"", "0", "1", "8080", "65535"})
        EXPECT_EQ(skv::checkProxyPort(ok).why(), "") << ok;
    for (const char* bad : {"65536", "-1", "80a", " 80", "99999999999999999999", "1.5"})
        EXPECT_EQ(skv::checkProxyPort(bad).why(),
                  "The proxy port must be a whole number from 1 to 65535.")
            << bad;
}

// ---- the preference record ----

struct PreferenceStore : ::testing::Test {
    skvtest::TempDir dir;
    std::string path() const { return dir.str() + "/userdb.mdb"; }
    void SetUp() override { skvtest::makeUserdb(path(), "Tampa", "FL", "T", -1); }
};

TEST_F(PreferenceStore, WritesEveryEditedValueAndReadsThemBack) {
    auto p = skv::readEditablePreferences(path());
    ASSERT_TRUE(p.ok()) << p.why();
    EXPECT_EQ(p->hname, "Tampa");
    EXPECT_EQ(p->skvrun, -1);
    p->hname = "Portland";
    p->hstate = "OR";
    p->htype = "T";
    p->kelproxyidaddress = "127.0.0.1";
    p->kelproxyport = "3128";
    p->kelproxyuserid = "ann";
    p->kelproxypw = "secret";
    p->kelproxytunnel = -1;
    p->kelproxytype = 1;
    p->skvrun = 0;
    EXPECT_EQ(skv::writeEditablePreferences(path(), *p).why(), "");
    EXPECT_EQ(skvtest::userdbRow(path()), "Portland|OR|T|127.0.0.1|3128|ann|secret|0|-1|1|0");
    const auto again = skv::readEditablePreferences(path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->kelproxypw, "secret");
    EXPECT_EQ(again->skvrun, 0);
}

TEST_F(PreferenceStore, AMissingRunFlagRecordUndoesTheWholeChange) {
    skvtest::sql(path(), "DELETE FROM up2");
    auto p = skv::readEditablePreferences(path());
    ASSERT_TRUE(p.ok()) << p.why();
    p->hname = "Portland";
    const std::string problem = skv::writeEditablePreferences(path(), *p).why();
    EXPECT_NE(problem.find(path()), std::string::npos) << problem;
    EXPECT_NE(problem.find("Nothing in the file was changed."), std::string::npos) << problem;
    EXPECT_EQ(skvtest::userdbRow(path()).substr(0, 10), "Tampa|FL|T");
}

TEST_F(PreferenceStore, ALockedDatabaseIsNamedAndLeftAsItWas) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    skv::EditablePreferences p;
    p.hname = "Portland";
    const std::string problem = skv::writeEditablePreferences(path(), p).why();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(problem.find("not saved to " + path()), std::string::npos) << problem;
    EXPECT_EQ(skvtest::userdbRow(path()).substr(0, 10), "Tampa|FL|T");
}

TEST(PreferenceStoreJet, AWeatherApplicationDatabaseIsReadButNeverWritten) {
    const fs::path fixture = fs::path(SKYVANE_FIXTURES_DIR) / "jet" / "userdb.mdb";
    if (!fs::exists(fixture))
        GTEST_SKIP() << "the Jet sample databases are not at " << fixture;
    skvtest::TempDir dir;
    const fs::path copy = dir.path() / "userdb.mdb";
    fs::copy_file(fixture, copy);
    const std::string before = readFile(copy);
    skv::EditablePreferences p;
    p.hname = "Portland";
    EXPECT_EQ(skv::writeEditablePreferences(copy.string(), p).why(),
              "The preferences were not saved: " + copy.string() +
                  ": this database belongs to the weather application and is read-only here.");
    EXPECT_EQ(readFile(copy), before);
}

// ---- the autostart entry ----

TEST(AutostartEntry, OnStartsThisSkvAndOffHidesEveryEntryOfThatName) {
    skvtest::TempDir dir;
    const std::string path = dir.str() + "/config/autostart/skyvane.desktop";
    EXPECT_TRUE(skv::writeAutostartEntry(path, "/opt/sky vane/skv", true).ok());
    const std::string on = readFile(path);
    EXPECT_NE(on.find("Exec=\"/opt/sky vane/skv\"\n"), std::string::npos) << on;
    EXPECT_EQ(on.find("Hidden"), std::string::npos);
    EXPECT_TRUE(skv::autostartEntryOn(path));

    EXPECT_TRUE(skv::writeAutostartEntry(path, "/opt/skv", false).ok());
    EXPECT_NE(readFile(path).find("\nHidden=true\n"), std::string::npos);
    EXPECT_FALSE(skv::autostartEntryOn(path));

    // Only an entry that starts skv names the program to look for.
    EXPECT_EQ(readFile(path).find("TryExec"), std::string::npos);
    EXPECT_TRUE(skv::writeAutostartEntry(path, "/opt/sky vane/skv", true).ok());
    EXPECT_NE(readFile(path).find("\nTryExec=/opt/sky vane/skv\n"), std::string::npos);
    EXPECT_NE(skv::autostartEntryText("/a\\b\nc", true).find("\nTryExec=/a\\\\b\\nc\n"),
              std::string::npos);

    EXPECT_EQ(skv::desktopExecQuoted("/a$b\"c`d\\e%f"), "\"/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e%%f\"");
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
        writeFile(path, skv::autostartEntryText("/opt/sky vane/skv", true));
        EXPECT_EQ(std::system(("desktop-file-validate '" + path + "'").c_str()), 0);
    }
}

// An entry written by an older version (no TryExec) is not current and is
// written again; one that says what Apply would write is left alone.
TEST(AutostartEntry, AnEntryWithoutTryExecIsNotCurrent) {
    skvtest::TempDir dir;
    ::setenv("XDG_CONFIG_DIRS", dir.str().c_str(), 1);
    const std::string path = dir.str() + "/config/autostart/skyvane.desktop";
    EXPECT_TRUE(skv::autostartEntryCurrent(path, "/opt/skv", false));
    EXPECT_FALSE(skv::autostartEntryCurrent(path, "/opt/skv", true));
    fs::create_directories(dir.path() / "config" / "autostart");
    writeFile(path,
              "[Desktop Entry]\nType=Application\nName=Skyvane\nExec=\"/opt/skv\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(skv::autostartEntryOn(path));
    EXPECT_FALSE(skv::autostartEntryCurrent(path, "/opt/skv", true));
    EXPECT_TRUE(skv::writeAutostartEntry(path, "/opt/skv", true).ok());
    EXPECT_TRUE(skv::autostartEntryCurrent(path, "/opt/skv", true));
    EXPECT_FALSE(skv::autostartEntryCurrent(path, "/other/skv", true));
    ::unsetenv("XDG_CONFIG_DIRS");
}

// The window reaches the entry through the autostart port only.
TEST(AutostartEntry, ThePortTurnsRunAtLoginOnAndOff) {
    skvtest::TempDir dir;
    ::setenv("XDG_CONFIG_DIRS", dir.str().c_str(), 1);
    const std::string path = dir.str() + "/config/autostart/skyvane.desktop";
    const std::unique_ptr<skv::Autostart> autostart = skv::makeAutostart(path, "/opt/skv");
    EXPECT_FALSE(autostart->isOn());
    EXPECT_TRUE(autostart->isCurrent(false)) << "nothing to hide";
    EXPECT_FALSE(autostart->isCurrent(true));
    for (const bool on : {true, false, true}) {
        EXPECT_TRUE(autostart->set(on).ok());
        EXPECT_EQ(autostart->isOn(), on);
        EXPECT_TRUE(autostart->isCurrent(on));
        EXPECT_FALSE(autostart->isCurrent(!on));
        EXPECT_EQ(readFile(path), skv::autostartEntryText("/opt/skv", on));
    }
    EXPECT_FALSE(skv::makeAutostart("", "/opt/skv")->set(true).ok()) << "no place for an entry";
    ::unsetenv("XDG_CONFIG_DIRS");
}

// ---- the proxy fields ----

TEST(ProxyFields, OneHostFieldAndAnEmptyPortForNone) {
    EXPECT_EQ(skv::proxyHostShown({"10.0.0.1", "proxy.example"}), "10.0.0.1");
    EXPECT_EQ(skv::proxyHostShown({"", "proxy.example"}), "proxy.example");
    EXPECT_EQ(skv::proxyHostShown({"  ", "proxy.example"}), "proxy.example");
    const struct {
        const char* typed;
        const char* address;
        const char* name;
    } hosts[] = {{"192.168.1.5", "192.168.1.5", ""}, {"::1", "::1", ""},
                 {"fe80::1:2", "fe80::1:2", ""},     {"proxy.example", "", "proxy.example"},
                 {"192.168.1", "", "192.168.1"},     {"", "", ""}};
    for (const auto& h : hosts) {
        const skv::ProxyHostColumns c = skv::proxyHostColumns(h.typed);
        EXPECT_EQ(c.address, h.address) << h.typed;
        EXPECT_EQ(c.name, h.name) << h.typed;
    }
    const struct {
        const char* stored;
        const char* shown;
    } shown[] = {{"0", ""}, {"", ""}, {" 00 ", ""}, {"8080", "8080"}};
    for (const auto& p : shown) EXPECT_EQ(skv::proxyPortShown(p.stored), p.shown) << p.stored;
    EXPECT_EQ(skv::proxyPortToStore("", "0"), "0");
    EXPECT_EQ(skv::proxyPortToStore("", ""), "");
    EXPECT_EQ(skv::proxyPortToStore("", "8080"), "0");
    EXPECT_EQ(skv::proxyPortToStore("3128", "0"), "3128");
}

// ---- what the proxy test explains ----

TEST(FetchExplanation, NamesThePartyTheFetchFailedAt) {
    const struct {
        std::int32_t failure;
        const char* description;
        const char* proxy;  // "" for none
        const char* says;   // nullptr: nothing more than skv's words
    } cases[] = {
        {0, "", "", nullptr},
        {26002, "", "",
         "The server's name pictures.example was not found: this computer has no "
         "network"},
        {26002, "", "proxy.example", "The proxy's name proxy.example was not found"},
        {25062, "", "proxy.example", "The proxy proxy.example:3128 refused the connection"},
        {25061, "", "", "The server pictures.example refused the connection or did not answer"},
        {20152, "407 Proxy Authentication Required", "proxy.example",
         "The proxy proxy.example:3128 was reached but refuses to work without"},
        {20152, "502 Bad Gateway", "proxy.example",
         "The proxy proxy.example:3128 was reached, but the picture could not be had from "
         "pictures.example (502 Bad Gateway)."},
        {20152, "404 Not Found", "proxy.example",
         "The server pictures.example answered with an error: 404 Not Found (through the proxy "
         "proxy.example:3128)."},
        {20152, "503 Service Unavailable", "",
         "The server pictures.example answered with an error: 503 Service Unavailable."},
        {20310, "", "", "The secure connection to pictures.example failed"},
        {20313, "", "", nullptr},
    };
    for (const auto& c : cases) {
        const std::string said =
            skv::explainFetchFailure({c.failure, c.description, "pictures.example", c.proxy, 3128});
        if (c.says)
            EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.failure << ": " << said;
        else
            EXPECT_EQ(said, "") << c.failure;
    }
    const std::pair<const char*, const char*> hosts[] = {
        {"https://pictures.example/a.jpg", "pictures.example"},
        {"http://ann:pw@h.example:8080/x?y", "h.example"},
        {"http://[::1]:8765/x", "[::1]"},
        {"http://h.example", "h.example"}};
    for (const auto& [address, host] : hosts) EXPECT_EQ(skv::addressHost(address), host) << address;
}

// ---- sunrise and sunset as clock times ----

TEST(SunTimesText, TimesPastMidnightAreClockTimes) {
    const struct {
        int hour, minute;
        const char* shown;
    } cases[] = {{6, 58, "6:58"},  {0, 0, "0:00"},  {23, 59, "23:59"}, {24, 28, "0:28"},
                 {27, 52, "3:52"}, {48, 5, "0:05"}, {-1, 30, "23:30"}, {-3, -15, "20:45"}};
    for (const auto& c : cases)
        EXPECT_EQ(skv::clockTimeOfDay(c.hour, c.minute), c.shown) << c.hour << ":" << c.minute;
}

TEST(SunTimesText, AHomeFarFromTheComputersZoneIsNamed) {
    const struct {
        float longitude;
        int utcOffset;
        const char* contains;  // nullptr: no note
    } cases[] = {
        {-82.46F, -5, nullptr},  // Tampa on Eastern time
        {-82.46F, -4, nullptr},  // and in summer
        {-157.86F, 0, "lies about 11 hours from this computer's time zone (UTC)"},  // Honolulu, UTC
        {-157.86F, -10, nullptr},
        {-122.66F, -5, "lies about 3 hours"},  // Portland on Eastern time
        {-105.0F, -5, nullptr},                // exactly two hours is not more than two
        {-106.0F, -5, "lies about 2 hours"},   // 2.07 hours is
        {179.0F, -12, nullptr},                // across the date line
        {10.0F, -5, "(UTC-5)"},
    };
    for (const auto& c : cases) {
        const std::string note = skv::farFromZoneNote("Home", c.longitude, c.utcOffset);
        if (c.contains) {
            EXPECT_NE(note.find(c.contains), std::string::npos) << c.longitude << ": " << note;
            EXPECT_EQ(note.rfind("Home lies about ", 0), 0u) << note;
        } else {
            EXPECT_EQ(note, "") << c.longitude;
        }
    }
    EXPECT_EQ(skv::utcOffsetName(5), "UTC+5");
}

// ---- the running skv ----

struct RunningSkv : ::testing::Test {
    skvtest::TempDir dir;
    std::string lock() const { return dir.str() + "/skv.lock"; }
    std::string log() const { return dir.str() + "/fake.log"; }
};

TEST_F(RunningSkv, AFreeOrMissingLockMeansNothingRuns) {
    EXPECT_FALSE(skv::stopRunningSkv(lock(), std::chrono::seconds(1)).wasRunning);
    writeFile(lock(), "1\n");
    const auto outcome = skv::stopRunningSkv(lock(), std::chrono::seconds(1));
    EXPECT_FALSE(outcome.wasRunning);
    EXPECT_EQ(outcome.problem, "");
}

TEST_F(RunningSkv, ALockHeldByAnotherProgramIsNotEnded) {
    // This test program holds the lock and names itself: it is not skv.
    const int fd = ::open(lock().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string pid = std::to_string(::getpid()) + "\n";
    ASSERT_EQ(::write(fd, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
    const auto outcome = skv::stopRunningSkv(lock(), std::chrono::seconds(1));
    ::close(fd);
    EXPECT_TRUE(outcome.wasRunning);
    EXPECT_NE(outcome.problem.find("which is not skv; nothing was ended"), std::string::npos)
        << outcome.problem;
}

TEST_F(RunningSkv, SkvHoldingTheLockIsEndedAndStartedAgain) {
    const std::string skv = skvtest::installFakeSkv(dir.str(), lock(), log());
    ASSERT_EQ(skv::startDetached(skv), "");
    ASSERT_TRUE(skvtest::waitFor([&] { return skvtest::countLines(log(), "started") == 1; }));
    const auto outcome = skv::stopRunningSkv(lock(), std::chrono::seconds(10));
    EXPECT_TRUE(outcome.wasRunning);
    EXPECT_EQ(outcome.problem, "");
    EXPECT_EQ(skvtest::countLines(log(), "ended"), 1);
    ASSERT_EQ(skv::startDetached(skv), "");
    ASSERT_TRUE(skvtest::waitFor([&] { return skvtest::countLines(log(), "started") == 2; }));
    EXPECT_TRUE(skv::stopRunningSkv(lock(), std::chrono::seconds(10)).wasRunning);
    EXPECT_NE(skv::startDetached(dir.str() + "/missing"), "");
}

}  // namespace
