/*
 * Checks how a window of a picture is scaled into an output frame and what is drawn on top of it.
 * An in-memory picture serves rows to renderView, whose sink callback collects the finished rows,
 * so the tests can compare pixels, row order and the number of times each source row was read. The
 * later tests add a marker ring and a caption to the frame, and check the helpers that place both.
 * The last one covers the ways a render ends early: a sink that returns false, and a frame or
 * source window with no width.
 */
#include "skv/view/view_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace skv::view {
namespace {

// Packs an opaque pixel with alpha in the top byte, then red, green and blue. Each argument must
// lie in 0 to 255, or it would spill into its neighbour.
std::uint32_t rgb(int r, int g, int b) {
    return 0xff000000U | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// A picture held in memory that counts how often each row is asked for.
class Picture : public RowSource {
  public:
    Picture(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h), asked_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    // Only this method counts. The pointer leads into pixels_, which keeps its size, so it stays
    // good as long as the picture lives.
    const std::uint32_t* row(int y) override {
        ++asked_[static_cast<std::size_t>(y)];
        return &pixels_[static_cast<std::size_t>(y) * w_];
    }
    // Leaves the counts alone, so tests can fill and compare pixels without disturbing timesAsked.
    std::uint32_t& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * w_ + x]; }
    int timesAsked(int y) const { return asked_[static_cast<std::size_t>(y)]; }

  private:
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
    std::vector<int> asked_;
};

// Each pixel's colour tells its position.
Picture positional(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = rgb(x * 10 % 256, y * 10 % 256, (x + y) % 256);
    return p;
}

struct Output {
    int width = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<int> order;
    // Finds the right pixel only if rows arrived complete and from the top down, since render()
    // appends them as they come; order records whether they did.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Output render(RowSource& source, const ViewFrame& frame) {
    Output out;
    out.width = frame.width;
    // The sink copies each row during the call, so the output does not depend on the row pointer
    // afterwards. Returning true asks for the next row.
    const bool done = renderView(source, frame, [&](int y, const std::uint32_t* row) {
        out.order.push_back(y);
        out.pixels.insert(out.pixels.end(), row, row + frame.width);
        return true;
    });
    EXPECT_TRUE(done);
    return out;
}

// Sets only the window and the output size; marker and caption stay at their defaults, so the
// pixels come from scaling alone.
ViewFrame plainFrame(PixelRect source, int w, int h) {
    ViewFrame f;
    f.source = source;
    f.width = w;
    f.height = h;
    return f;
}

// A shift of 16 gives red, 8 green and 0 blue.
int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xff);
}

TEST(ViewRenderer, CropsWithoutScalingExactly) {
    Picture p = positional(12, 9);
    // The whole picture, then a part of it, each at its own size.
    for (const PixelRect& r : {PixelRect{0, 0, 12, 9}, PixelRect{3, 2, 5, 4}}) {
        const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
        const Output out = render(p, plainFrame(r, w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out.at(x, y),
                          p.at(x + static_cast<int>(r.left), y + static_cast<int>(r.top)))
                    << x << "," << y;
    }
}

TEST(ViewRenderer, ShrinkingAveragesTheCoveredPixels) {
    Picture p(4, 4);
    const int values[4][4] = {
        {0, 40, 200, 100}, {80, 120, 0, 60}, {10, 10, 255, 255}, {30, 30, 255, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p.at(x, y) = rgb(values[y][x], 255 - values[y][x], 0);
    // Each output pixel covers a 2 x 2 block. The top left one is (0 + 40 + 80 + 120) / 4 = 60,
    // the top right one (200 + 100 + 0 + 60) / 4 = 90. Green holds 255 minus red, so its averages
    // must mirror these.
    const Output out = render(p, plainFrame({0, 0, 4, 4}, 2, 2));
    const int expected[2][2] = {{60, 90}, {20, 255}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(channel(out.at(x, y), 16), expected[y][x]);
            EXPECT_EQ(channel(out.at(x, y), 8), 255 - expected[y][x]);
        }
    }
}

TEST(ViewRenderer, GrowingStaysWithinTheNeighboursAndKeepsFlatAreasFlat) {
    Picture p(4, 1);
    for (int x = 0; x < 4; ++x) p.at(x, 0) = rgb(x < 2 ? 50 : 250, 77, 77);
    // Four columns become 16 and the single row becomes 3. The bounds and the rising check below
    // rule out a filter that overshoots at the edge between 50 and 250.
    const Output out = render(p, plainFrame({0, 0, 4, 1}, 16, 3));
    int previous = 0;
    for (int x = 0; x < 16; ++x) {
        const int red = channel(out.at(x, 1), 16);
        EXPECT_GE(red, 50);
        EXPECT_LE(red, 250);
        EXPECT_GE(red, previous) << "a rising edge keeps rising at " << x;
        previous = red;
        EXPECT_EQ(channel(out.at(x, 1), 8), 77);
        EXPECT_EQ(out.at(x, 0), out.at(x, 2));
    }
    EXPECT_EQ(channel(out.at(0, 1), 16), 50);
    EXPECT_EQ(channel(out.at(15, 1), 16), 250);
}

TEST(ViewRenderer, AsksForEachSourceRowOnceAndDeliversRowsInOrder) {
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{40, 30}, std::pair{13, 77}}) {
        Picture p = positional(20, 20);
        // The window spans rows 1.25 to 18.25, so it touches rows 1 to 18 of 20. The three output
        // sizes shrink both ways, grow both ways, and shrink the width while growing the height.
        const Output out = render(p, plainFrame({2.5, 1.25, 15, 17}, w, h));
        // Stops the test here on a wrong count, since the loop below indexes order up to h - 1.
        ASSERT_EQ(out.order.size(), static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) EXPECT_EQ(out.order[static_cast<std::size_t>(y)], y);
        for (int y = 0; y < 20; ++y) EXPECT_LE(p.timesAsked(y), 1) << "row " << y;
        EXPECT_EQ(p.timesAsked(0), 0) << "rows above the window are not read";
        EXPECT_EQ(p.timesAsked(19), 0) << "rows below the window are not read";
    }
}

TEST(ViewRenderer, TheMarkerIsARingAroundAnUntouchedCentre) {
    Picture p(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) p.at(x, y) = rgb(20, 90, 200);
    ViewFrame frame = plainFrame({0, 0, 60, 60}, 60, 60);
    // The half puts the marker on the centre of pixel (30, 20), so the ring lies evenly around it.
    frame.marker = PixelPoint{30.5, 20.5};
    frame.scale = 1;
    const Output out = render(p, frame);
    const MarkerRadii radii = markerRadii(1);
    // Halfway between the two radii is well inside the ring's band, away from its edges, where the
    // colour could be blended.
    const int middle = static_cast<int>((radii.inner + radii.outer) / 2);
    EXPECT_EQ(out.at(30, 20), rgb(20, 90, 200)) << "the home's own pixel shows the picture";
    EXPECT_EQ(out.at(30 + middle, 20), rgb(255, 255, 0));
    EXPECT_EQ(out.at(30, 20 - middle), rgb(255, 255, 0));
    EXPECT_EQ(out.at(30 + static_cast<int>(radii.outer) + 2, 20), rgb(20, 90, 200));
    // A ring twice as large on a monitor of scale 2.
    EXPECT_DOUBLE_EQ(markerRadii(2).outer, 2 * radii.outer);
}

TEST(ViewRenderer, TheCaptionIsLaidOverItsCorner) {
    Picture p(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) p.at(x, y) = rgb(200, 200, 200);
    ViewFrame frame = plainFrame({0, 0, 20, 10}, 20, 10);
    // The overlay's colours are already multiplied by their alpha. 0x80808080 over 200 gives 128 +
    // 200 * 127 / 255 = 227.6, so 228; 0x80000000 adds nothing of its own and leaves 99.6, so 100.
    Overlay caption{4,
                    2,
                    {0xff000000U, 0x80000000U, 0x00000000U, 0xffffffffU,  //
                     0x80808080U, 0xff102030U, 0x00000000U, 0x00000000U}};
    frame.caption = caption;
    frame.captionLeft = 3;
    frame.captionTop = 6;
    const Output out = render(p, frame);
    EXPECT_EQ(out.at(3, 6), rgb(0, 0, 0));
    EXPECT_EQ(out.at(4, 6), rgb(100, 100, 100)) << "half covered by shade";
    EXPECT_EQ(out.at(5, 6), rgb(200, 200, 200));
    EXPECT_EQ(out.at(6, 6), rgb(255, 255, 255));
    EXPECT_EQ(out.at(3, 7), rgb(228, 228, 228));
    EXPECT_EQ(out.at(4, 7), rgb(0x10, 0x20, 0x30));
    // One pixel left of the caption and, on the next line, one row below it: both must still show
    // the picture.
    EXPECT_EQ(out.at(2, 6), rgb(200, 200, 200));
    EXPECT_EQ(out.at(3, 8), rgb(200, 200, 200));
}

TEST(ViewRenderer, PlacesTheCaptionInTheBottomLeftCorner) {
    ViewFrame frame = plainFrame({0, 0, 100, 100}, 800, 600);
    frame.scale = 2;
    // At scale 2 the caption keeps 24 pixels from the left and bottom edges, so its top is at 600
    // - 40 - 24 = 536.
    placeCaption(frame, Overlay{300, 40, std::vector<std::uint32_t>(300 * 40)});
    EXPECT_EQ(frame.captionLeft, 24);
    EXPECT_EQ(frame.captionTop, 600 - 40 - 24);
}

TEST(ViewRenderer, FramesPutTheMarkerAtTheHome) {
    CropPlan plan;
    plan.source = {100, 50, 400, 225};
    plan.home = {300, 162.5};
    // The plan's home is in picture pixels and the marker in output pixels: (300 - 100) / 400 *
    // 1920 = 960 and (162.5 - 50) / 225 * 1080 = 540.
    const ViewFrame frame = frameFor(plan, 1920, 1080, 1);
    ASSERT_TRUE(frame.marker.has_value());
    EXPECT_DOUBLE_EQ(frame.marker->column, 960);
    EXPECT_DOUBLE_EQ(frame.marker->row, 540);
    // With this fallback there is no marker, even though the plan still holds a home position.
    plan.fallBack = FallBack::Outside;
    EXPECT_FALSE(frameFor(plan, 1920, 1080, 1).marker.has_value());
}

TEST(ViewRenderer, StopsWhenTheSinkDoesAndRefusesEmptyFrames) {
    Picture p = positional(8, 8);
    int rows = 0;
    // The sink refuses the third row. It is not called again, and the render reports false.
    EXPECT_FALSE(renderView(p, plainFrame({0, 0, 8, 8}, 8, 8),
                            [&](int, const std::uint32_t*) { return ++rows < 3; }));
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(renderView(p, plainFrame({0, 0, 8, 8}, 0, 8),
                            [](int, const std::uint32_t*) { return true; }));
    EXPECT_FALSE(renderView(p, plainFrame({0, 0, 0, 8}, 8, 8),
                            [](int, const std::uint32_t*) { return true; }));
}

}  // namespace
}  // namespace skv::view
