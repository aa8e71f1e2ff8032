// The view choices file: each good line sets its choice, each bad one is
// named and its default kept, and a file that is no small regular file
// leaves every default.

#include "skv/view/view_choices.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/captured_diagnostics.h"
#include "support/temp_dir.h"

namespace {

using skv::view::MeteredMode;
using skv::view::ViewChoices;
using skv::view::ViewMode;

ViewChoices choices(ViewMode view, int span, bool caption, MeteredMode metered) {
    ViewChoices c;
    c.view = view;
    c.spanKm = span;
    c.caption = caption;
    c.metered = metered;
    return c;
}

// The table's DefaultsSpelledOut case pins these values: the whole view, 1500 km, caption on and
// careful metering. A changed default must be changed there too.
const ViewChoices kDefaults{};

struct ChoicesCase {
    std::string name;
    std::string text;
    ViewChoices expected;
    // How many lines are refused. A case that expects the defaults needs this count to tell an
    // accepted line from a rejected one.
    std::size_t complaints;
};

void PrintTo(const ChoicesCase& c, std::ostream* os) {
    *os << c.name;
}

class ChoicesText : public ::testing::TestWithParam<ChoicesCase> {};

TEST_P(ChoicesText, SetsTheChoiceOrKeepsTheDefaultWithAComplaint) {
    std::vector<std::string> complaints;
    // The parser returns a full set of choices in every case and appends its complaints to the
    // vector, so one bad line does not cost the others.
    EXPECT_EQ(skv::view::parseViewChoices(GetParam().text, complaints), GetParam().expected);
    EXPECT_EQ(complaints.size(), GetParam().complaints);
}

// When a name is repeated the later good line wins: 100 and then 20000 gives 20000, and the count
// of 0 shows that 100 was accepted too. 99 and 20001 are each refused, which fixes the range at
// 100 to 20000 inclusive. A number must fill the whole value, so "600km" is refused rather than
// read as 600, and a number too large for its type gives a complaint, not a wrapped value. Words
// must match in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, ChoicesText,
    ::testing::Values(
        ChoicesCase{"Empty", "", kDefaults, 0},
        ChoicesCase{"CommentsAndBlankLines", "# view\n\n  \n", kDefaults, 0},
        ChoicesCase{"AllFour", "view = home\nspan_km = 600\ncaption = off\nmetered = normal\n",
                    choices(ViewMode::Home, 600, false, MeteredMode::Normal), 0},
        ChoicesCase{"CrLfNoSpaces", "view=home\r\nspan_km=3000\r\n",
                    choices(ViewMode::Home, 3000, true, MeteredMode::Careful), 0},
        ChoicesCase{"DefaultsSpelledOut",
                    "view = whole\nspan_km = 1500\ncaption = on\nmetered = careful\n", kDefaults,
                    0},
        ChoicesCase{"SpanAtItsBounds", "span_km = 100\nspan_km = 20000\n",
                    choices(ViewMode::Whole, 20000, true, MeteredMode::Careful), 0},
        ChoicesCase{"SpanOutsideItsBounds", "span_km = 99\nspan_km = 20001\n", kDefaults, 2},
        ChoicesCase{"SpanWithAUnitOrFraction", "span_km = 600km\nspan_km = 1500.5\n", kDefaults, 2},
        ChoicesCase{"SpanTooLargeForTheNumberType", "span_km = 99999999999999999999\n", kDefaults,
                    1},
        ChoicesCase{"WordsInAnotherCase", "view = Home\ncaption = yes\nmetered = NORMAL\n",
                    kDefaults, 3},
        ChoicesCase{"UnknownNameKeepsTheRest", "zoom = 2\ncaption = off\n",
                    choices(ViewMode::Whole, 1500, false, MeteredMode::Careful), 1},
        ChoicesCase{"NoEquals", "view home\n", kDefaults, 1},
        ChoicesCase{"EmptyValue", "metered =\n", kDefaults, 1}),
    [](const auto& info) { return info.param.name; });

TEST(ViewChoicesFile, ComplaintsNameTheLineAndQuoteThePlainText) {
    std::vector<std::string> complaints;
    // The text holds two control bytes, 0x1b and 0x01. Each is quoted as a space, so a complaint
    // printed to a terminal cannot carry an escape sequence out of the file.
    skv::view::parseViewChoices("caption = \x1b[2Jon\nsp\x01n = 5\n", complaints);
    const std::vector<std::string> expected = {
        "line 1: caption must be \"on\" or \"off\", not \" [2Jon\"",
        "line 2: unknown setting \"sp n\""};
    EXPECT_EQ(complaints, expected);
}

// An absolute first argument wins over the home folder; a null one falls back to .config under the
// home. A relative one is not used, and with no home either the path is empty.
TEST(ViewChoicesFile, LiesBesideTheLimitsFile) {
    EXPECT_EQ(skv::view::viewChoicesPath("/c", "/h"), "/c/skyvane/view.conf");
    EXPECT_EQ(skv::view::viewChoicesPath(nullptr, "/h"), "/h/.config/skyvane/view.conf");
    EXPECT_EQ(skv::view::viewChoicesPath("relative", nullptr), "");
}

TEST(ViewChoicesFile, MissingGivesTheDefaultsAndABadValueIsNamedOnStderr) {
    skvtest::TempDir dir;
    const std::string path = (dir.path() / "view.conf").string();
    {
        // The inner scope ends this capture before the second one begins. A missing file is an
        // ordinary case and prints nothing.
        const skvtest::CapturedDiagnostics diagnostics;
        EXPECT_EQ(skv::view::readViewChoicesFile(path), kDefaults);
        EXPECT_EQ(diagnostics.text(), "");
    }
    skvtest::writeFile(path, "view = home\nspan_km = far\n");
    const skvtest::CapturedDiagnostics diagnostics;
    // The good first line still counts: the view is Home, and only the span falls back to 1500.
    EXPECT_EQ(skv::view::readViewChoicesFile(path),
              choices(ViewMode::Home, 1500, true, MeteredMode::Careful));
    const std::string err = diagnostics.text();
    EXPECT_NE(err.find("skv: " + path + ", line 2: span_km must be a whole number of kilometres"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("\"far\"; using the default"), std::string::npos) << err;
}

TEST(ViewChoicesFile, NoSmallRegularFileGivesEveryDefaultWithASentence) {
    skvtest::TempDir dir;
    const std::string folder = (dir.path() / "folder.conf").string();
    std::filesystem::create_directory(folder);
    const std::string big = (dir.path() / "big.conf").string();
    // The first line is a good setting and the rest is one long comment, so size is the only
    // fault. If the file were read in part, the view would come out as Home and not as the
    // default.
    skvtest::writeFile(big, "view = home\n" + std::string(70 * 1024, '#') + "\n");
    std::vector<std::pair<std::string, std::string>> unusable = {
        {folder, " is not a regular file"},
        {big, " is larger than 64 KiB, which no view choices file is"}};
#ifndef _WIN32  // no named pipes in a Windows file system; opening one would block
    const std::string fifo = (dir.path() / "fifo.conf").string();
    // An assertion, because without the pipe the loop below would test a missing file, which
    // prints no sentence.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    unusable.emplace_back(fifo, " is not a regular file");
#endif
    for (const auto& [path, sentence] : unusable) {
        // A new capture for each path, so that a sentence printed for an earlier file cannot
        // satisfy this check.
        const skvtest::CapturedDiagnostics diagnostics;
        EXPECT_EQ(skv::view::readViewChoicesFile(path), kDefaults) << path;
        EXPECT_NE(
            diagnostics.text().find("skv: " + path + sentence + "; using the default view choices"),
            std::string::npos)
            << diagnostics.text();
    }
}

}  // namespace
