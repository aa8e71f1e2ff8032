// Hostile downloads through a whole update with Qt's picture services (the
// cases and checks every system shares), and the pixel limit.

#include <gtest/gtest.h>

#include <string>

#include "hostile_pictures.h"
#include "skv/platform/common/picture/hostile_update.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "support/temp_dir.h"

namespace {

using namespace skvtest;

using HostileUpdate = HostileUpdateOf<skv::QtPictureConverter>;

TEST_P(HostileUpdate, OnlyACompletePictureWithinTheLimitBecomesTheWallpaper) {
    updateAndCheck();
}

std::vector<DownloadCase> downloadCases() {
    QtPictureMaker maker;
    return hostileDownloads(maker);
}

INSTANTIATE_TEST_SUITE_P(Downloads, HostileUpdate, ::testing::ValuesIn(downloadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PixelLimit, IsASettingCheckedAgainstWidthTimesHeight) {
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    skv::QtPictureConverter pictures(1000000);
    QImage square(1000, 1000, QImage::Format_RGB32);
    square.fill(Qt::red);
    writeFile(path, encodePicture(square, "png"));
    EXPECT_TRUE(pictures.load(path).ok());
    writeFile(path, encodePicture(square.copy(0, 0, 1001, 1000), "png"));
    const rt::Outcome refused = pictures.load(path);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.why().find("1001 x 1000"), std::string::npos) << refused.why();
    EXPECT_TRUE(pictures.picture().isNull());
}

// A progressive JPEG is decoded only when picture and coefficients together
// fit what the largest allowed picture may take (1.5 x four bytes a pixel):
// at 4:2:0 that is 6/7 of the pixel limit.
TEST(PixelLimit, ProgressiveJpegMustFitTheMemoryOfTheLargestAllowedPicture) {
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    skv::QtPictureConverter pictures(1000000);
    QImage picture(1000, 900, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    writeFile(path, encodePicture(picture, "jpeg", 90));
    EXPECT_TRUE(pictures.load(path).ok());
    writeFile(path, progressiveJpeg(picture));
    const rt::Outcome refused = pictures.load(path);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.why().find("progressive"), std::string::npos) << refused.why();
    writeFile(path, progressiveJpeg(picture.copy(0, 0, 1000, 800)));
    EXPECT_TRUE(pictures.load(path).ok());
}

}  // namespace
