/*
 * Sets the wallpaper of the current user for real, then reads the registry to see which file
 * Windows recorded. The fixture notes the old value before each test and puts it back afterwards,
 * so the setting does not go on naming a bitmap in a deleted temporary folder. Clearing out
 * leftover pictures is tested separately on a folder of small dummy files.
 */
#include "skv/platform/windows/windows_desktop_wallpaper.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "skv/platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace {

// RegGetValueW takes the size in bytes, which sizeof gives for the array, and ends the string with
// a null. A missing value, another type or a text too long for the buffer yields the marker, whose
// angle brackets cannot occur in a Windows file name.
std::wstring wallpaperValue() {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper", RRF_RT_REG_SZ,
                       nullptr, value, &size) != ERROR_SUCCESS)
        return L"<no value>";
    return value;
}

// A 2x1 bitmap, 24 bits a pixel: one blue and one red pixel.
void writeBitmap(const std::filesystem::path& path) {
    const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,
                                 0,  // info
                                     // header
                                 8, 0, 0, 0, 0x13, 0x0b, 0, 0, 0x13, 0x0b, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 255, 0, 0, 0, 0, 255, 0, 0};  // one row, padded to 8 bytes
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // caller passes it on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

// Puts the prefix's wallpaper back after the test.
class WindowsDesktopWallpaperTest : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too. SPIF_UPDATEINIFILE stores the setting in the user's profile
    // as well as applying it.
    void TearDown() override {
        ::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, before_.data(), SPIF_UPDATEINIFILE);
    }
    // Read while the fixture is constructed, before the test body changes anything. The marker is
    // swapped for an empty string so that it is never set as a file name.
    std::wstring before_ = wallpaperValue() == L"<no value>" ? L"" : wallpaperValue();
};

// The second name has a blank and a non-ASCII letter, to test the way from UTF-8 to the registry.
// equivalent() compares the files themselves, so a different spelling of the same path passes.
TEST_F(WindowsDesktopWallpaperTest, SetNamesTheBitmapInTheUsersProfile) {
    skvtest::TempDir dir;
    skv::WindowsDesktopWallpaper wallpaper;
    for (const std::filesystem::path name : {L"temp.bmp", L"zoë wallpaper.bmp"}) {
        const std::filesystem::path bmp = dir.path() / name;
        writeBitmap(bmp);
        const skv::StepOutcome outcome = wallpaper.setWallpaper(skv::utf8FromPath(bmp));
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        const std::filesystem::path stored(wallpaperValue());
        EXPECT_TRUE(std::filesystem::equivalent(stored, bmp))
            << skv::utf8FromWide(wallpaperValue());
    }
}

// All four files have the same content, so only their names can decide which ones go.
TEST_F(WindowsDesktopWallpaperTest, LeftoversAreTheDownloadsNotTheBitmap) {
    skvtest::TempDir dir;
    for (const char* name : {"temp.gif", "temp.png", "temp.bmp", "other.txt"})
        std::ofstream(dir.path() / name) << "x";
    skv::WindowsDesktopWallpaper wallpaper;
    wallpaper.removeLeftoverPictures(skv::utf8FromPath(dir.path()) + "\\");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "temp.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.txt"));
}

}  // namespace
