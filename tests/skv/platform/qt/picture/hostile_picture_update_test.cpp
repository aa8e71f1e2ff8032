// Hostile downloads through a whole update with the real picture services:
// a picture that declares more pixels than the limit, or whose data is cut
// off or damaged, takes the invalid-picture path before anything large is
// allocated; no bitmap is written and the wallpaper stays.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hostile_pictures.h"
#include "skv/app/limits_file.h"
#include "skv/app/update/update_cycle.h"
#include "skv/app/update/update_fakes.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "support/fakes.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace skvtest;

struct DownloadCase {
    std::string name;
    std::string address;
    std::string bytes;
    bool picture;  // becomes the wallpaper
};

void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<DownloadCase> downloadCases() {
    const QImage picture = gradientPicture(400, 300);
    const std::string jpeg = encodePicture(picture, "jpeg", 90);
    return {
        {"PngBomb22000", "http://h/sat.png", pngDeclaring(22000, 22000), false},
        {"JpegBomb16000", "http://h/sat.jpg", jpegHeaderDeclaring(16000, 16000), false},
        {"JpegCutOff", "http://h/sat.jpg", cutInHalf(jpeg), false},
        {"JpegDamaged", "http://h/sat.jpg", damagedInTheMiddle(jpeg), false},
        {"GifCutOff", "http://h/sat.gif", tinyGif().substr(0, tinyGif().size() - 4), false},
        {"BmpCutOff", "http://h/sat.gif", cutInHalf(encodePicture(picture, "bmp")), false},
        {"JpegScanBomb", "http://h/sat.jpg", progressiveJpegWithExtraScans(picture, 400), false},
        {"GoodJpeg", "http://h/sat.jpg", jpeg, true},
        {"GoodPng", "http://h/sat.png", encodePicture(picture, "png"), true},
    };
}

struct HostileUpdate : ::testing::TestWithParam<DownloadCase> {
    TempDir dir;
    FakeClock clock;
    Events events;
    FakeTimer timer{events, kRunningTimer};
    ScriptedDialogs dialogs;
    CountingPump pump;
    skv::QtPictureConverter pictures{skv::ProgramLimits{}.maxPicturePixels(), &pump};
    FakeWallpaper wallpaper{events};
    FakeSatUrlDialog saturl;
    skv::SkvContext ctx;
    std::unique_ptr<skv::MessageLog> log;
    std::unique_ptr<skv::UpdateCycle> cycle;

    void SetUp() override {
        ctx.appPath = (dir.path() / "app").string();
        fs::create_directories(dir.path() / "app" / "temp");
        fs::create_directories(dir.path() / "tmp");
        ctx.tempPath = (dir.path() / "tmp").string() + "/";
        ctx.UrlSettings.durl = ctx.UrlSettings.nurl = GetParam().address;
        clock.current = {2008, 3, 7, 12, 0, 0, 0};
        log = std::make_unique<skv::MessageLog>(ctx, clock, skv::DateTimeSeparators{});
        skv::UpdateHooks hooks;
        hooks.connect = [](const std::string&, rt::Int16) { return true; };
        hooks.httpget = [this](const std::string&, const std::string& local) {
            writeFile(local, GetParam().bytes);
            ctx.retrieveStatus = "OK";
        };
        hooks.settraystatus = [this](const std::string& status, const std::string& tip) {
            events.push_back("tray:" + status + ":" + tip);
        };
        hooks.writeurlfile = [] {};
        cycle = std::make_unique<skv::UpdateCycle>(
            ctx, skv::UpdatePorts{timer, dialogs, clock, *log, pictures, wallpaper, saturl},
            std::move(hooks));
    }
};

TEST_P(HostileUpdate, OnlyACompletePictureWithinTheLimitBecomesTheWallpaper) {
    const fs::path bmp = dir.path() / "tmp" / "temp.bmp";
    const long before = peakKiB();
    resetPeak();
    testing::internal::CaptureStderr();
    cycle->forceUpdate();
    const std::string err = testing::internal::GetCapturedStderr();
    const long peak = peakKiB();

    const bool wallpaperSet =
        std::find(events.begin(), events.end(), "wallpaper:" + bmp.string()) != events.end();
    if (GetParam().picture) {
        EXPECT_TRUE(dialogs.shown.empty()) << err;
        EXPECT_TRUE(wallpaperSet);
        EXPECT_TRUE(fs::exists(bmp));
        EXPECT_TRUE(timer.enabled);
    } else {
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].title, "Skyvane Error");
        EXPECT_FALSE(timer.enabled);
        EXPECT_FALSE(wallpaperSet);
        EXPECT_FALSE(fs::exists(bmp));
        EXPECT_EQ(ctx.statusText, "Skyvane status - Invalid image file");
        EXPECT_NE(err.find("not a picture"), std::string::npos) << err;
    }
    // Decoding a bomb would take 1 to 2 GB; these pictures need a few MB.
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - std::min(before, peak), 64 * 1024) << "peak " << peak << " KiB";
    // The decode ran on a worker while the window thread kept handling events.
    if (GetParam().picture) {
        EXPECT_GT(pump.waits, 0);
    }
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
    EXPECT_TRUE(pictures.load(path).ok);
    writeFile(path, encodePicture(square.copy(0, 0, 1001, 1000), "png"));
    const skv::StepOutcome refused = pictures.load(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("1001 x 1000"), std::string::npos) << refused.reason;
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
    EXPECT_TRUE(pictures.load(path).ok);
    writeFile(path, progressiveJpeg(picture));
    const skv::StepOutcome refused = pictures.load(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("progressive"), std::string::npos) << refused.reason;
    writeFile(path, progressiveJpeg(picture.copy(0, 0, 1000, 800)));
    EXPECT_TRUE(pictures.load(path).ok);
}

}  // namespace
