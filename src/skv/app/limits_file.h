#pragma once
// Limits that guard the machine against what a picture server sends, read at
// start-up from an optional file of "name = value" lines in the user's
// configuration folder ($XDG_CONFIG_HOME/skyvane/limits.conf). Blank lines and
// lines starting with '#' are ignored.
//
//   max_picture_megapixels = 150
//
// The default admits the largest pictures the weather-satellite servers
// publish: a GOES full disk is 10848 x 10848 (118 megapixels, 450 MiB
// decoded); 150 leaves room for a slightly larger square (12000 x 12000)
// while a decompression bomb of 22000 x 22000 (484 megapixels, 1.8 GiB) is
// refused before anything is decoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

inline constexpr std::uint64_t kDefaultMaxPictureMegapixels = 150;
// Beyond this one picture would take more than 4 GiB to decode.
inline constexpr std::uint64_t kHighestMaxPictureMegapixels = 1000;

struct ProgramLimits {
    // A picture that declares more pixels (width x height) than this many
    // millions is refused as an invalid picture.
    std::uint64_t maxPictureMegapixels = kDefaultMaxPictureMegapixels;

    std::uint64_t maxPicturePixels() const { return maxPictureMegapixels * 1000000; }
};

// The limits the text sets; everything it does not set keeps its default.
// Each unknown name or unusable value adds a sentence to `complaints` and is
// ignored.
ProgramLimits parseLimits(std::string_view text, std::vector<std::string>& complaints);

// The limits file's path from the environment's values (either may be null);
// empty when neither folder is known.
std::string limitsFilePath(const char* xdgConfigHome, const char* home);

// Reads the file at path; a missing file gives the defaults silently, every
// complaint goes to stderr.
ProgramLimits readLimitsFile(const std::string& path);

}  // namespace skv
