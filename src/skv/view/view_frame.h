#pragma once
// What one monitor's view around the home shows, in the terms the pixel work
// needs: the source rectangle, the size it is scaled to, where the home's
// marker goes and the caption drawn in a corner. Pixels are 32-bit
// 0xAARRGGBB words (the layout of Qt's RGB32 and premultiplied ARGB32).

#include <cstdint>
#include <optional>
#include <vector>

#include "skv/view/crop_plan.h"

namespace skv::view {

// Premultiplied 0xAARRGGBB pixels, rows top to bottom without padding.
struct Overlay {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

struct ViewFrame {
    PixelRect source;                  // part of the picture shown
    int width = 0, height = 0;         // size it is scaled to
    std::optional<PixelPoint> marker;  // the home, in output pixels
    double scale = 1;                  // the monitor's scale factor (marker size)
    Overlay caption;                   // empty: no caption
    int captionLeft = 0, captionTop = 0;
};

// The frame for a plan shown at width x height: the marker at the home when
// the plan is around it.
ViewFrame frameFor(const CropPlan& plan, int width, int height, double scale);

// Where the caption goes: the bottom left corner, a margin in from the edges.
void placeCaption(ViewFrame& frame, Overlay caption);

}  // namespace skv::view
