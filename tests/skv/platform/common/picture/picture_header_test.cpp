/*
 * Checks what skv::readPictureHeader reports about picture files of several formats. A table of
 * cases covers format, declared size and completeness: each row's bytes are written to a file,
 * read back and compared. Separate tests then look at the memory figure for progressive JPEG, the
 * scan count and its limit, and the GIF disposal byte. The tests that write files each make their
 * own temporary folder, so they do not depend on each other or on an order.
 */
#include "skv/platform/common/picture/picture_header.h"

#include <gtest/gtest.h>

#include <QImageWriter>
#include <string>

#include "skv/platform/qt/picture/hostile_pictures.h"
#include "support/temp_dir.h"

namespace {

using skv::PictureFormat;
using namespace skvtest;

struct HeaderCase {
    std::string name;
    std::string bytes;
    PictureFormat format;
    std::uint64_t width, height;
    // Also decides the expected problem text: a complete file must have none, an incomplete one
    // must give a reason.
    bool complete;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping the
// struct.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Low byte first, as GIF stores its numbers: 200 becomes C8 00. The braces build the string from
// two chars, so a zero byte is kept. Only the low 16 bits of v survive.
std::string le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// A GIF whose one frame reaches beyond its 4 x 2 screen, to 300 x 400.
std::string gifWithLargeFrame() {
    // The explicit length keeps the three zero bytes; as a plain literal they would end the string
    // at once.
    std::string gif = "GIF89a" + le16(4) + le16(2) + std::string("\x00\x00\x00", 3);
    // Left 100, top 200, width 200, height 200: the frame ends at 100 + 200 = 300 across and 200 +
    // 200 = 400 down.
    gif += "\x2C" + le16(100) + le16(200) + le16(200) + le16(200) + std::string(1, '\0');
    gif += std::string("\x02\x02\x4C\x01\x00", 5);  // LZW data, then the empty block
    return gif + "\x3B";
}

std::vector<HeaderCase> headerCases() {
    const QImage picture = gradientPicture(200, 150);
    const std::string png = encodePicture(picture, "png");
    const std::string jpeg = encodePicture(picture, "jpeg", 90);
    const std::string progressive = progressiveJpeg(picture);
    const std::string gif = tinyGif();
    const std::string bmp = encodePicture(picture, "bmp");
    // The cut-off rows keep the full declared size and change only the completeness. A size of
    // 22000 x 22000 is still expected to be complete, so the reader must not treat a large size as
    // a problem by itself.
    return {
        {"Png", png, PictureFormat::Png, 200, 150, true},
        {"PngCutOff", cutInHalf(png), PictureFormat::Png, 200, 150, false},
        {"PngBomb", pngDeclaring(22000, 22000), PictureFormat::Png, 22000, 22000, true},
        {"Jpeg", jpeg, PictureFormat::Jpeg, 200, 150, true},
        {"JpegProgressive", progressive, PictureFormat::Jpeg, 200, 150, true},
        {"JpegCutOff", cutInHalf(jpeg), PictureFormat::Jpeg, 200, 150, false},
        {"JpegBombHeader", jpegHeaderDeclaring(16000, 16000), PictureFormat::Jpeg, 16000, 16000,
         false},
        {"Gif", gif, PictureFormat::Gif, 4, 2, true},
        {"GifCutOff", gif.substr(0, gif.size() - 4), PictureFormat::Gif, 4, 2, false},
        {"GifFrameBeyondScreen", gifWithLargeFrame(), PictureFormat::Gif, 300, 400, true},
        {"Bmp", bmp, PictureFormat::Bmp, 200, 150, true},
        {"BmpCutOff", cutInHalf(bmp), PictureFormat::Bmp, 200, 150, false},
        {"WebPage", "<html><body>no picture</body></html>", PictureFormat::Unknown, 0, 0, false},
    };
}

class PictureHeaderTable : public ::testing::TestWithParam<HeaderCase> {};

// The file is called temp.gif whatever the row holds, so the PNG, JPEG and BMP rows pass only if
// the format is taken from the content.
TEST_P(PictureHeaderTable, DeclaredSizeAndCompletenessWithoutDecoding) {
    const HeaderCase& c = GetParam();
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    writeFile(path, c.bytes);
    const skv::PictureHeader h = skv::readPictureHeader(path);
    EXPECT_EQ(h.format, c.format);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.complete, c.complete);
    EXPECT_EQ(h.problem.empty(), c.complete) << h.problem;
}

INSTANTIATE_TEST_SUITE_P(Files, PictureHeaderTable, ::testing::ValuesIn(headerCases()),
                         [](const auto& info) { return info.param.name; });

// Three components at 4:2:0 (how Qt writes colour JPEG): two bytes for each
// luma sample, half a byte for each of the two chroma planes.
TEST(PictureHeader, ProgressiveJpegDeclaresTheDecodersCoefficientMemory) {
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    writeFile(path, progressiveJpeg(gradientPicture(64, 48)));
    EXPECT_DOUBLE_EQ(skv::readPictureHeader(path).decoderBytesPerPixel, 3.0);
    // The same picture as an ordinary JPEG, which has one scan, must report 0.
    writeFile(path, encodePicture(gradientPicture(64, 48), "jpeg", 90));
    EXPECT_DOUBLE_EQ(skv::readPictureHeader(path).decoderBytesPerPixel, 0.0);
}

// Every scan is counted, also those after the first one's data; a file of
// more than 300 is refused however small it is.
TEST(PictureHeader, JpegScansAreCountedAndHundredsRefused) {
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    const QImage picture = gradientPicture(64, 48);
    const std::string progressive = progressiveJpeg(picture);
    const std::uint64_t own = static_cast<std::uint64_t>(jpegScans(progressive));
    // More than one scan sets this file apart from the ordinary JPEG row. The row that reaches the
    // limit exactly adds 300 - own scans, so with own at 10 it would add 290.
    ASSERT_GT(own, 1U);
    const struct {
        std::string bytes;
        std::uint64_t scans;
        bool refused;
    } cases[] = {
        {encodePicture(picture, "jpeg", 90), 1, false},
        {progressive, own, false},
        {progressiveJpegWithExtraScans(picture, 10), own + 10, false},
        {progressiveJpegWithExtraScans(picture, static_cast<int>(300 - own)), 300, false},
        {progressiveJpegWithExtraScans(picture, 2000), 301, true},
    };
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        const skv::PictureHeader h = skv::readPictureHeader(path);
        // With 2000 extra scans the expected count is 301, so counting ends at the first scan past
        // the limit.
        EXPECT_EQ(h.scans, c.scans);
        EXPECT_EQ(h.complete, !c.refused);
        EXPECT_EQ(h.problem.find("more than 300 scans") != std::string::npos, c.refused)
            << h.problem;
    }
}

// Only the first frame's "restore previous" is reported, with the byte that
// clears it.
TEST(PictureHeader, GifFirstFrameRestorePreviousIsFound) {
    TempDir dir;
    const std::string path = (dir.path() / "temp.gif").string();
    const std::string restoring = plainGif(8, 4, true);
    writeFile(path, restoring);
    const skv::PictureHeader h = skv::readPictureHeader(path);
    // 0 stands for "not found"; it cannot be a real position because the GIF signature is there.
    // The test stops here if nothing was found, before the offset is used as an index.
    ASSERT_NE(h.gifRestoreDisposalAt, 0U);
    // The disposal method occupies bits 2 to 4 of the packed byte and "restore previous" is 3,
    // hence 3 << 2 = 12. No other bit is set here, so clearing the method leaves 0.
    EXPECT_EQ(static_cast<unsigned char>(restoring[h.gifRestoreDisposalAt]), 3 << 2);
    EXPECT_EQ(h.gifFirstPackedByteCleared, 0);
    EXPECT_TRUE(h.complete);
    writeFile(path, plainGif(8, 4, false));
    EXPECT_EQ(skv::readPictureHeader(path).gifRestoreDisposalAt, 0U);
    writeFile(path, tinyGif());
    EXPECT_EQ(skv::readPictureHeader(path).gifRestoreDisposalAt, 0U);
}

TEST(PictureHeader, MissingFileIsNoPicture) {
    const skv::PictureHeader h = skv::readPictureHeader("/nonexistent/temp.gif");
    EXPECT_EQ(h.format, PictureFormat::Unknown);
    EXPECT_FALSE(h.problem.empty());
}

}  // namespace
