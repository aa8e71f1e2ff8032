// What a decode may cost: pictures whose decoders would hold more than four
// bytes a pixel (a GIF whose first frame asks for "restore previous", a
// 16-bit PNG) stay at about their decoded size, and a decode that runs past
// its time ends as a failure.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "hostile_pictures.h"
#include "skv/app/limits_file.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"

// Under AddressSanitizer freed blocks stay resident in its quarantine and
// would count towards the peak measured here.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}

namespace {

using namespace skvtest;

// A 16-bit picture with colours whose high bytes differ from their low bytes.
QImage sixteenBit(int w, int h, QImage::Format format) {
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto red = static_cast<quint16>((x * 65535 / std::max(1, w - 1)) ^ 0x00FF);
            img.setPixelColor(x, y,
                              QColor::fromRgba64(red, static_cast<quint16>(0x8000 + y), 0x1234,
                                                 static_cast<quint16>(0xFFFF - 0x0101 * (x % 3))));
        }
    }
    return img;
}

struct DecoderBounds : ::testing::Test {
    TempDir dir;
    skv::QtPictureConverter pictures{skv::ProgramLimits{}.maxPicturePixels()};
    std::string path = (dir.path() / "temp.gif").string();
    std::string bmp = (dir.path() / "temp.bmp").string();

    // Peak rise in KiB of decoding and writing the bitmap.
    long peakRiseOf(const std::string& bytes) {
        writeFile(path, bytes);
        const long before = peakKiB();
        resetPeak();
        const skv::StepOutcome loaded = pictures.load(path);
        EXPECT_TRUE(loaded.ok) << loaded.reason;
        EXPECT_TRUE(pictures.writeBitmap(bmp).ok);
        const long rise = peakKiB() - std::min(before, peakKiB());
        pictures.release();
        return rise;
    }
};

struct CostlyCase {
    std::string name;
    std::function<std::string()> bytes;
};

void PrintTo(const CostlyCase& c, std::ostream* os) {
    *os << c.name;
}

struct CostlyPicture : DecoderBounds, ::testing::WithParamInterface<CostlyCase> {};

// 2000 x 2000 decodes to 16000 KB at four bytes a pixel; a second copy of the
// screen or of 8-byte pixels would show as a rise of twice that or more.
TEST_P(CostlyPicture, PeaksAtAboutItsDecodedSize) {
    const long decodedKiB = 2000L * 2000 * 4 / 1024;
    const long rise = peakRiseOf(GetParam().bytes());
    EXPECT_LT(rise, decodedKiB * 5 / 4)
        << "peak rose by " << rise << " KiB, decoded " << decodedKiB << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CostlyPicture,
    ::testing::Values(CostlyCase{"Gif", [] { return plainGif(2000, 2000, false); }},
                      CostlyCase{"GifRestorePrevious", [] { return plainGif(2000, 2000, true); }},
                      CostlyCase{"Png16BitRgba",
                                 [] {
                                     return encodePicture(
                                         sixteenBit(2000, 2000, QImage::Format_RGBA64), "png");
                                 }},
                      CostlyCase{"Png16BitRgb",
                                 [] {
                                     return encodePicture(
                                         sixteenBit(2000, 2000, QImage::Format_RGBX64), "png");
                                 }}),
    [](const auto& info) { return info.param.name; });

// The bitmap writer would copy an 8-bit grey picture whole into a palette
// picture (12 MB here) before writing it.
TEST_F(DecoderBounds, GreyPictureIsWrittenWithoutACopy) {
    QImage grey(4000, 3000, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>((x + 3 * y) % 256);
    writeFile(path, encodePicture(grey, "png"));
    ASSERT_TRUE(pictures.load(path).ok);
    ASSERT_EQ(pictures.picture().format(), QImage::Format_Grayscale8);
    const long before = peakKiB();
    resetPeak();
    ASSERT_TRUE(pictures.writeBitmap(bmp).ok);
    const long rise = peakKiB() - std::min(before, peakKiB());
    EXPECT_LT(rise, 4 * 1024) << "peak rose by " << rise << " KiB";
    const QImage written(QString::fromStdString(bmp));
    for (const QPoint p : {QPoint(0, 0), QPoint(1234, 567), QPoint(3999, 2999)}) {
        const int level = grey.constScanLine(p.y())[p.x()];
        EXPECT_EQ(written.pixel(p), qRgb(level, level, level)) << p.x() << "," << p.y();
    }
}

TEST_F(DecoderBounds, GifFirstFrameWithRestorePreviousShowsTheSamePicture) {
    writeFile(path, plainGif(300, 200, true));
    ASSERT_TRUE(pictures.load(path).ok);
    const QImage restoring = pictures.picture();
    writeFile(path, plainGif(300, 200, false));
    ASSERT_TRUE(pictures.load(path).ok);
    ASSERT_EQ(restoring.size(), QSize(300, 200));
    EXPECT_EQ(restoring.convertToFormat(QImage::Format_RGB32),
              pictures.picture().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(restoring.pixel(150, 100), qRgb(255, 0, 0));
}

// Each sample keeps its high byte; transparency stays.
TEST_F(DecoderBounds, SixteenBitPngIsHeldAtEightBitsASample) {
    const struct {
        QImage::Format written;
        bool alpha;
    } cases[] = {{QImage::Format_RGBA64, true},
                 {QImage::Format_RGBX64, false},
                 {QImage::Format_Grayscale16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const QImage source = c.written == QImage::Format_Grayscale16
                                  ? sixteenBit(40, 30, QImage::Format_RGBX64)
                                        .convertToFormat(QImage::Format_Grayscale16)
                                  : sixteenBit(40, 30, c.written);
        writeFile(path, encodePicture(source, "png"));
        const skv::StepOutcome loaded = pictures.load(path);
        ASSERT_TRUE(loaded.ok) << loaded.reason;
        const QImage& held = pictures.picture();
        EXPECT_EQ(held.depth(), 32);
        EXPECT_EQ(held.hasAlphaChannel(), c.alpha);
        for (const QPoint p : {QPoint(0, 0), QPoint(17, 9), QPoint(39, 29)}) {
            const QRgba64 expected = source.pixelColor(p).rgba64();
            const QColor got = held.pixelColor(p);
            EXPECT_EQ(got.red(), expected.red() >> 8) << p.x() << "," << p.y();
            EXPECT_EQ(got.green(), expected.green() >> 8);
            EXPECT_EQ(got.blue(), expected.blue() >> 8);
            EXPECT_EQ(got.alpha(), c.alpha ? expected.alpha() >> 8 : 255);
        }
        EXPECT_TRUE(pictures.writeBitmap(bmp).ok);
    }
}

TEST_F(DecoderBounds, DamagedSixteenBitPngIsRefused) {
    std::string png = encodePicture(sixteenBit(200, 150, QImage::Format_RGBA64), "png");
    writeFile(path, damagedInTheMiddle(png));
    const skv::StepOutcome loaded = pictures.load(path);
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(pictures.picture().isNull());
}

// Every decoder reads through the same clock: with no time at all each
// format ends as a failure that says so, and with time it decodes.
TEST_F(DecoderBounds, ADecodeThatRunsOutOfTimeFails) {
    const QImage picture = gradientPicture(64, 48);
    const std::pair<const char*, std::string> files[] = {
        {"png", encodePicture(picture, "png")},
        {"png16", encodePicture(picture.convertToFormat(QImage::Format_RGBA64), "png")},
        {"jpeg", encodePicture(picture, "jpeg", 90)},
        {"progressive jpeg", progressiveJpeg(picture)},
        {"bmp", encodePicture(picture, "bmp")},
        {"gif", plainGif(64, 48, false)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeFile(path, bytes);
        pictures.setDecodeTime(std::chrono::milliseconds(0));
        const skv::StepOutcome late = pictures.load(path);
        EXPECT_FALSE(late.ok);
        EXPECT_NE(late.reason.find("took longer than 0 ms"), std::string::npos) << late.reason;
        EXPECT_TRUE(pictures.picture().isNull());
        pictures.setDecodeTime(std::chrono::seconds(60));
        EXPECT_TRUE(pictures.load(path).ok);
    }
}

TEST_F(DecoderBounds, JpegOfHundredsOfScansIsRefusedBeforeDecoding) {
    const QImage picture = gradientPicture(64, 48);
    const int own = jpegScans(progressiveJpeg(picture));
    writeFile(path, progressiveJpegWithExtraScans(picture, 300 - own));
    const skv::StepOutcome atLimit = pictures.load(path);
    EXPECT_TRUE(atLimit.ok) << atLimit.reason;
    writeFile(path, progressiveJpegWithExtraScans(picture, 301 - own));
    const skv::StepOutcome refused = pictures.load(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("more than 300 scans"), std::string::npos) << refused.reason;
    EXPECT_TRUE(pictures.picture().isNull());
}

}  // namespace
