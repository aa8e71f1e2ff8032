#include "skv/app/limits_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct LimitsCase {
    std::string name;
    std::string text;
    std::uint64_t megapixels;
    std::size_t complaints;
};

void PrintTo(const LimitsCase& c, std::ostream* os) {
    *os << c.name;
}

class LimitsText : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(LimitsText, SetsTheLimitOrKeepsTheDefaultWithAComplaint) {
    std::vector<std::string> complaints;
    const skv::ProgramLimits limits = skv::parseLimits(GetParam().text, complaints);
    EXPECT_EQ(limits.maxPictureMegapixels, GetParam().megapixels);
    EXPECT_EQ(complaints.size(), GetParam().complaints);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LimitsText,
    ::testing::Values(
        LimitsCase{"Empty", "", 150, 0},
        LimitsCase{"CommentsAndBlankLines", "# limits\n\n   \n", 150, 0},
        LimitsCase{"Set", "max_picture_megapixels = 40\n", 40, 0},
        LimitsCase{"SetWithCrLfAndNoSpaces", "max_picture_megapixels=250\r\n", 250, 0},
        LimitsCase{"Zero", "max_picture_megapixels = 0\n", 150, 1},
        LimitsCase{"AboveTheHighest", "max_picture_megapixels = 1001\n", 150, 1},
        LimitsCase{"NotANumber", "max_picture_megapixels = lots\n", 150, 1},
        LimitsCase{"TrailingText", "max_picture_megapixels = 40 MP\n", 150, 1},
        LimitsCase{"UnknownName", "max_pixels = 40\nmax_picture_megapixels = 60\n", 60, 1},
        LimitsCase{"NoEquals", "max_picture_megapixels 40\n", 150, 1}),
    [](const auto& info) { return info.param.name; });

TEST(LimitsFile, PathFollowsTheConfigurationFolder) {
    EXPECT_EQ(skv::limitsFilePath("/c", "/h"), "/c/skyvane/limits.conf");
    EXPECT_EQ(skv::limitsFilePath(nullptr, "/h"), "/h/.config/skyvane/limits.conf");
    EXPECT_EQ(skv::limitsFilePath("relative", nullptr), "");
}

TEST(LimitsFile, MissingFileGivesTheDefaultAndABadValueIsExplained) {
    skvtest::TempDir dir;
    const std::string path = (dir.path() / "limits.conf").string();
    EXPECT_EQ(skv::readLimitsFile(path).maxPictureMegapixels, skv::kDefaultMaxPictureMegapixels);
    skvtest::writeFile(path, "max_picture_megapixels = -5\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(skv::readLimitsFile(path).maxPictureMegapixels, skv::kDefaultMaxPictureMegapixels);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
}

}  // namespace
