#pragma once
// Reads what a picture file declares about itself before anything is
// decoded: its format, the size of the image a decoder would allocate, and
// whether the data runs to the format's end mark. A download is hostile: a
// few hundred bytes can declare gigabytes of pixels, and a cut-off file
// decodes into a picture whose missing part is filled with grey.

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/outcome.h"
#include "skv/platform/common/picture/picture_format.h"

namespace skv {

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    // The extent of the image the decoder allocates (for a GIF the largest
    // of the screen and every frame).
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // The structure was readable to its end mark (PNG IEND, GIF trailer,
    // JPEG EOI after the scan data, every row of an uncompressed BMP).
    bool complete = false;
    // Memory the decoder holds beside the picture, in bytes per pixel: a
    // progressive JPEG keeps every coefficient of the image (two bytes for
    // each sample of each component) until the last scan.
    double decoderBytesPerPixel = 0;
    // Scans of a JPEG (a progressive one has several; each costs a pass over
    // every block of the image).
    std::uint64_t scans = 0;
    // Bits of each PNG sample (1 to 16).
    int pngBitDepth = 0;
    // The offset of the first GIF frame's disposal byte when that frame asks
    // for "restore previous", which makes the decoder keep a second picture
    // of the screen for a frame that never comes; 0 when it does not.
    std::uint64_t gifRestoreDisposalAt = 0;
    // That byte with the disposal cleared ("unspecified").
    unsigned char gifFirstPackedByteCleared = 0;
    // Why the file is not a usable picture, empty when it is.
    std::string problem;

    std::uint64_t pixels() const { return width * height; }
};

// More scans than any encoder writes: a file with more is made to keep the
// decoder busy (each scan costs a pass over the whole image).
inline constexpr std::uint64_t kMaxJpegScans = 300;

// Reads the header and walks the structure of the file at path without
// decoding any pixels.
PictureHeader readPictureHeader(const std::string& path);

// Whether the picture at path may be decoded, from its header alone: it
// must be a picture that declares pixels, no more than maxPixels of them,
// whose decoder would not hold more than the largest allowed picture (four
// bytes a pixel) with half again for writing it out, and whose data is
// complete. Every converter asks this before it decodes.
rt::Outcome admitForDecoding(const PictureHeader& header, const std::string& path,
                             std::uint64_t maxPixels);

// The refusal of a decode of path that ran past its time.
std::string decodeTookTooLong(const std::string& path, std::chrono::milliseconds time);

}  // namespace skv
