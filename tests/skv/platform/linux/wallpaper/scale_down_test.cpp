// A picture larger than the screen is shrunk a band at a time: the colours
// are the averages of the source pixels, in every format, and no second
// full-size copy is made (Qt's smooth scaling converts a palette, grey or
// transparent picture to 32 bits as a whole first).

#include "skv/platform/linux/wallpaper/scale_down.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>

#include "skv/platform/linux/wallpaper/x11_root_painter.h"
#include "support/peak_memory.h"

// Under AddressSanitizer freed blocks stay resident in its quarantine and
// would count towards the peak measured here.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}

namespace {

using skvtest::peakKiB;
using skvtest::resetPeak;

// Left half red and white columns by turns, right half black and blue.
QImage stripes(int w, int h, QImage::Format format) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            img.setPixel(x, y,
                         left ? (x % 2 ? qRgb(255, 255, 255) : qRgb(255, 0, 0))
                              : (x % 2 ? qRgb(0, 0, 255) : qRgb(0, 0, 0)));
        }
    }
    return img.convertToFormat(format);
}

TEST(ScaleDown, EachTargetPixelIsTheAverageOfItsSourcePixels) {
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8,
                                        QImage::Format_ARGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        const QImage scaled = skv::scaledDownInBands(stripes(40, 40, format), 10, 5);
        ASSERT_EQ(scaled.size(), QSize(10, 5));
        EXPECT_EQ(scaled.format(), QImage::Format_RGB32);
        EXPECT_EQ(scaled.pixel(0, 0), qRgb(255, 128, 128));
        EXPECT_EQ(scaled.pixel(4, 4), qRgb(255, 128, 128));
        EXPECT_EQ(scaled.pixel(5, 0), qRgb(0, 0, 128));
        EXPECT_EQ(scaled.pixel(9, 4), qRgb(0, 0, 128));
    }
    QImage grey(30, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) grey.scanLine(y)[x] = static_cast<uchar>(x % 3 == 0 ? 30 : 0);
    EXPECT_EQ(skv::scaledDownInBands(grey, 10, 10).pixel(3, 7), qRgb(10, 10, 10));
    // Half-transparent white shows as grey on black.
    QImage glass(20, 20, QImage::Format_ARGB32);
    glass.fill(qRgba(255, 255, 255, 128));
    EXPECT_EQ(skv::scaledDownInBands(glass, 5, 5).pixel(2, 2), qRgb(128, 128, 128));
}

// 6000 x 4000 in a palette is 23 MiB; as 32 bits it would be 92 MiB more.
TEST(ScaleDown, APalettePictureFitsTheScreenWithoutA32BitCopy) {
    QImage palette(6000, 4000, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(0, 200, 0)});
    palette.fill(1);
    const long before = peakKiB();
    resetPeak();
    const QImage canvas = skv::fitOnBlack(palette, 640, 480);
    const long rise = peakKiB() - std::min(before, peakKiB());
    EXPECT_LT(rise, 16 * 1024) << "peak rose by " << rise << " KiB";
    // 640 x 427 in the middle.
    EXPECT_EQ(canvas.pixel(320, 240), qRgb(0, 200, 0));
    EXPECT_EQ(canvas.pixel(320, 20), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(0, 30), qRgb(0, 200, 0));
}

}  // namespace
