#pragma once
// Limits that guard the machine against what a picture server sends, read
// once at start-up from an optional file of "name = value" lines in the
// user's configuration folder ($XDG_CONFIG_HOME/skyvane/limits.conf). Blank
// lines and lines starting with '#' are ignored.
//
//   max_picture_megapixels = 150
//   max_transfer_seconds = 300
//   max_download_mib = 100
//
// The picture default admits the largest pictures the weather-satellite
// servers publish: a GOES full disk is 10848 x 10848 (118 megapixels,
// 450 MiB decoded); 150 leaves room for a slightly larger square
// (12000 x 12000) while a decompression bomb of 22000 x 22000 (484
// megapixels, 1.8 GiB) is refused before anything is decoded. A server that
// sends slowly or without end must neither hold an update for ever nor fill
// the disk: hence the bounds on one transfer's time and body size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

inline constexpr std::uint64_t kDefaultMaxPictureMegapixels = 150;
// Beyond this one picture would take more than 4 GiB to decode.
inline constexpr std::uint64_t kHighestMaxPictureMegapixels = 1000;

inline constexpr std::uint64_t kDefaultMaxTransferSeconds = 300;
// Updates come every quarter hour; a transfer longer than an hour would hold
// several of them back.
inline constexpr std::uint64_t kHighestMaxTransferSeconds = 3600;

inline constexpr std::uint64_t kDefaultMaxDownloadMib = 100;
// An uncompressed picture at the highest pixel limit is about 4 GiB; a
// download far beyond that is no picture.
inline constexpr std::uint64_t kHighestMaxDownloadMib = 16384;

struct ProgramLimits {
    // A picture that declares more pixels (width x height) than this many
    // millions is refused as an invalid picture.
    std::uint64_t maxPictureMegapixels = kDefaultMaxPictureMegapixels;
    // One whole transfer, from connecting to the last byte; a longer one ends
    // as a connection time-out.
    std::uint64_t maxTransferSeconds = kDefaultMaxTransferSeconds;
    // A larger body (announced or received) is refused and its partial file
    // removed.
    std::uint64_t maxDownloadMib = kDefaultMaxDownloadMib;

    std::uint64_t maxPicturePixels() const { return maxPictureMegapixels * 1000000; }
    std::uint64_t maxDownloadBytes() const { return maxDownloadMib * 1024 * 1024; }
};

// The limits the text sets; everything it does not set keeps its default.
// Each unknown name or unusable value adds a sentence to `complaints` and is
// ignored.
ProgramLimits parseLimits(std::string_view text, std::vector<std::string>& complaints);

// The limits file's path from the environment's values (either may be null);
// empty when neither folder is known.
std::string limitsFilePath(const char* xdgConfigHome, const char* home);

// Reads the file at path; a missing file gives the defaults silently, every
// complaint goes to stderr. Anything but a regular file (a FIFO would hold
// start-up in open) and an unreadable or oversized file give the defaults
// with a sentence on stderr.
ProgramLimits readLimitsFile(const std::string& path);

}  // namespace skv
