#pragma once
// Hostile downloads through a whole update with a system's real picture
// converter: a picture that declares more pixels than the limit, or whose
// data is cut off or damaged, takes the invalid-picture path before anything
// large is allocated; no bitmap is written and the wallpaper stays. Each
// system's test instantiates it with its converter and the shared cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "skv/app/limits_file.h"
#include "skv/app/update/update_cycle.h"
#include "skv/app/update/update_fakes.h"
#include "skv/platform/common/picture/hostile_picture_bytes.h"
#include "support/captured_diagnostics.h"
#include "support/fakes.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"

namespace skvtest {

template <typename Converter>
struct HostileUpdateOf : ::testing::TestWithParam<DownloadCase> {
    TempDir dir;
    FakeClock clock;
    Events events;
    FakeTimer timer{events, kRunningTimer};
    ScriptedDialogs dialogs;
    CountingPump pump;
    Converter pictures{skv::ProgramLimits{}.maxPicturePixels(), &pump};
    FakeWallpaper wallpaper{events};
    FakeSatUrlDialog saturl;
    skv::SkvContext ctx;
    std::unique_ptr<skv::MessageLog> log;
    std::unique_ptr<skv::UpdateCycle> cycle;

    void SetUp() override {
        namespace fs = std::filesystem;
        ctx.appPath = (dir.path() / "app").string();
        fs::create_directories(dir.path() / "app" / "temp");
        fs::create_directories(dir.path() / "tmp");
        ctx.tempPath = (dir.path() / "tmp").string() + "/";
        ctx.UrlSettings.durl = ctx.UrlSettings.nurl = this->GetParam().address;
        clock.current = {2008, 3, 7, 12, 0, 0, 0};
        log = std::make_unique<skv::MessageLog>(ctx, clock, skv::DateTimeSeparators{});
        skv::UpdateHooks hooks;
        hooks.connect = [](const std::string&, rt::Int16) { return true; };
        hooks.httpget = [this](const std::string&, const std::string& local) {
            writeFile(local, this->GetParam().bytes);
            ctx.retrieveStatus = skv::RetrieveStatus::Ok;
        };
        hooks.settraystatus = [this](const std::string& status, const std::string& tip) {
            events.push_back("tray:" + status + ":" + tip);
        };
        hooks.writeurlfile = [] {};
        cycle = std::make_unique<skv::UpdateCycle>(
            ctx, skv::UpdatePorts{timer, dialogs, clock, *log, pictures, wallpaper, saturl},
            std::move(hooks));
    }

    // Runs one update and checks that only a complete picture within the
    // limit becomes the wallpaper, at a peak of a few MB.
    void updateAndCheck() {
        namespace fs = std::filesystem;
        const fs::path bmp = fs::path(ctx.tempPath) / "temp.bmp";
        const long before = peakKiB();
        resetPeak();
        const CapturedDiagnostics diagnostics;
        cycle->forceUpdate();
        const std::string err = diagnostics.text();
        const long peak = peakKiB();

        const std::string wallpaperEvent = "wallpaper:" + ctx.tempPath + "temp.bmp";
        const bool wallpaperSet =
            std::find(events.begin(), events.end(), wallpaperEvent) != events.end();
        if (this->GetParam().picture) {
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
        if (this->GetParam().picture) {
            EXPECT_GT(pump.waits, 0);
        }
    }
};

}  // namespace skvtest
