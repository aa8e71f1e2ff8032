// The settings window's "Skyvane" section over a scripted running skv: what
// it shows while skv runs, answers or not, and when it does not run; its
// buttons reach skv only while it runs; it asks again while it is shown.

#include "settings/skyvane_section.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "settings/skv_status_text.h"

namespace {

using namespace std::chrono_literals;

// Puts a hand-set report behind the settings section and compares the label texts, button states
// and requests that follow. The fake notes its calls in order, so a test can tell the request a
// click makes from the status question that comes after it. The section keeps using the fake after
// construction, so each test declares the fake first and it outlives the section. The last test
// leaves the widget out and checks the functions that turn a report into text.
class ScriptedSkv : public skv::RunningSkv {
  public:
    skv::SkvStatusReport report;
    std::string updateProblem;
    std::vector<std::string> calls;

    skv::StopOutcome end(std::chrono::milliseconds) override {
        calls.push_back("end");
        report = {};
        // Emptying the report here makes the next status() answer that skv no longer runs;
        // update() leaves the report as it was.
        return {true, {}};
    }
    skv::SkvStatusReport status() override {
        calls.push_back("status");
        return report;
    }
    skv::CommandOutcome update() override {
        calls.push_back("update");
        return {true, updateProblem};
    }
};

// findChild matches the object name and gives null when no child has it, so the name passed must
// be one the section sets.
QString labelText(const QWidget& section, const char* name) {
    return section.findChild<QLabel*>(name)->text();
}

QPushButton* button(const QWidget& section, const char* name) {
    return section.findChild<QPushButton*>(name);
}

TEST(SkyvaneSection, ShowsTheRunningSkvAndReachesItThroughItsButtons) {
    ScriptedSkv skv;
    // The picture's age is in seconds: 720 / 60 = 12, hence "12 minutes ago" below.
    skv.report = {true, skv::SkvStatus{"2026-12-18 08:30:12", "Skyvane status - OK", 720}, ""};
    // The labels are filled without show(), so construction already asks once. The long period
    // keeps repeated questions out of the exact call lists compared below.
    skv::SkyvaneSection section(skv, 10s);
    EXPECT_EQ(labelText(section, "skvRunning"), "Skyvane is running.");
    EXPECT_EQ(labelText(section, "skvLastUpdate"),
              "Last update 2026-12-18 08:30:12: Skyvane status - OK");
    EXPECT_EQ(labelText(section, "skvPicture"), "The picture arrived 12 minutes ago.");
    ASSERT_TRUE(button(section, "skvUpdateNow")->isEnabled());

    skv.calls.clear();
    button(section, "skvUpdateNow")->click();
    EXPECT_EQ(skv.calls, (std::vector<std::string>{"update", "status"}));
    EXPECT_EQ(labelText(section, "skvCommandOutcome"), "Skyvane is fetching the picture.");
    // A problem text takes the place of the success sentence even though the outcome's first
    // member stays true.
    skv.updateProblem = "Skyvane refused: unknown request; ask for status, update or end.";
    button(section, "skvUpdateNow")->click();
    EXPECT_EQ(labelText(section, "skvCommandOutcome"), QString::fromStdString(skv.updateProblem));

    skv.calls.clear();
    button(section, "skvEnd")->click();
    EXPECT_EQ(skv.calls, (std::vector<std::string>{"end", "status"}));
    EXPECT_EQ(labelText(section, "skvCommandOutcome"), "Skyvane has ended.");
    EXPECT_EQ(labelText(section, "skvRunning"), "Skyvane is not running.");
    EXPECT_EQ(labelText(section, "skvLastUpdate"), "");
    EXPECT_FALSE(button(section, "skvUpdateNow")->isEnabled());
    EXPECT_FALSE(button(section, "skvEnd")->isEnabled());
}

TEST(SkyvaneSection, AsksAgainWhileShownAndStopsWhenHidden) {
    ScriptedSkv skv;
    skv::SkyvaneSection section(skv, 50ms);
    EXPECT_EQ(labelText(section, "skvRunning"), "Skyvane is not running.");
    section.show();
    // Set after construction, so the labels can change only if the section asks again by itself.
    // The empty time is what yields "No update yet."
    skv.report = {true, skv::SkvStatus{"", "", std::nullopt}, ""};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return labelText(section, "skvRunning") == "Skyvane is running."; }, 5000));
    EXPECT_EQ(labelText(section, "skvLastUpdate"), "No update yet.");
    EXPECT_EQ(labelText(section, "skvPicture"), "No picture has arrived yet.");
    section.hide();
    const std::size_t asked = skv.calls.size();
    // 300 ms spans six periods of 50 ms, enough for a timer still running to add calls.
    QTest::qWait(300);
    EXPECT_EQ(skv.calls.size(), asked) << "a hidden section kept asking";
}

TEST(SkvStatusTexts, SayWhatTheReportTells) {
    struct Case {
        skv::SkvStatusReport report;
        skv::SkvStatusTexts texts;
    };
    // The second row has no status yet keeps commandsPossible true: the buttons depend on skv
    // running, not on its having answered.
    const Case cases[] = {
        {{}, {"Skyvane is not running.", "", "", false}},
        {{true, std::nullopt, "It cannot be asked how it is."},
         {"Skyvane is running. It cannot be asked how it is.", "", "", true}},
        {{true,
          skv::SkvStatus{"2026-12-18 09:00:00", "Skyvane status - Rretrieve error- 404 Not Found",
                         std::nullopt},
          ""},
         {"Skyvane is running.",
          "Last update 2026-12-18 09:00:00: Skyvane status - Rretrieve error- 404 Not Found",
          "No picture has arrived yet.", true}},
    };
    for (const Case& c : cases) {
        const skv::SkvStatusTexts got = skv::describeSkvStatus(c.report);
        EXPECT_EQ(got.running, c.texts.running);
        EXPECT_EQ(got.lastUpdate, c.texts.lastUpdate);
        EXPECT_EQ(got.picture, c.texts.picture);
        EXPECT_EQ(got.commandsPossible, c.texts.commandsPossible);
    }
    // Pairs sit on both sides of the unit changes, and parts of a unit are dropped: 3599 / 60
    // gives 59 minutes. Hours go on up to 47, so days start at 2.
    const std::pair<std::int64_t, const char*> ages[] = {
        {0, "just now"},           {59, "just now"},
        {60, "1 minute ago"},      {3599, "59 minutes ago"},
        {3600, "1 hour ago"},      {47 * 3600, "47 hours ago"},
        {48 * 3600, "2 days ago"}, {400 * 86400, "400 days ago"},
    };
    for (const auto& [seconds, text] : ages) EXPECT_EQ(skv::agoText(seconds), text) << seconds;
}

}  // namespace
