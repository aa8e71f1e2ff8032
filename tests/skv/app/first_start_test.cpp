#include "skv/app/first_start.h"

#include <gtest/gtest.h>

namespace {

skv::UserPrefsRecord home(const char* name, const char* state, const char* type) {
    skv::UserPrefsRecord p;
    p.hname = name;
    p.hstate = state;
    p.htype = type;
    return p;
}

// Only the first start of an installed copy greets, naming the home it
// assumed; a settings file from an earlier start (skv writes it when it
// ends) or the user's own folder not being in use means no greeting.
TEST(FirstStartGreeting, OnlyTheFirstStartOfAnInstalledCopyNamesTheHome) {
    const skv::HomePositionRecord tampa{27.9425F, -82.4625F};
    const skv::HomePositionRecord fallback{};
    const struct {
        const char* label;
        bool installed, existed;
        skv::UserPrefsRecord prefs;
        skv::HomePositionRecord at;
        const char* starts;  // nullptr: no greeting
    } cases[] = {
        {"first start", true, false, home("Tampa", "FL", "T"), tampa,
         "Showing the satellite picture for Tampa, FL. "},
        {"a later start", true, true, home("Tampa", "FL", "T"), tampa, nullptr},
        {"not an installed copy", false, false, home("Tampa", "FL", "T"), tampa, nullptr},
        {"a ZIP code home",
         true,
         false,
         home("97201", "OR", "Z"),
         {45.5F, -122.7F},
         "Showing the satellite picture for 97201. "},
        {"a home that was not found", true, false, home("Atlantis", "FL", "T"), fallback,
         "Showing the satellite picture for latitude 27, longitude -82 (near Tampa, FL). "},
        {"no home", true, false, home("", "", ""), fallback,
         "Showing the satellite picture for latitude 27, longitude -82"},
    };
    for (const auto& c : cases) {
        const std::string text = skv::firstStartGreeting(c.installed, c.existed, c.prefs, c.at);
        if (!c.starts) {
            EXPECT_EQ(text, "") << c.label;
            continue;
        }
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.label << ": " << text;
        EXPECT_NE(text.find("Skyvane Settings"), std::string::npos) << c.label;
    }
}

}  // namespace
