#pragma once
// Draws a view frame from a decoded picture one output row at a time, so no
// second full-size picture is ever held: the source rectangle is resampled
// (box averaging where it shrinks, bilinear where it grows), then the home's
// marker (a ring whose centre pixel keeps the picture) and the caption are
// laid over each row before it goes to the sink.

#include <cstdint>
#include <functional>

#include "skv/view/view_frame.h"

namespace skv::view {

// The picture being shown, one row at a time as 0xAARRGGBB words. The
// returned row stays valid until the next call.
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual const std::uint32_t* row(int y) = 0;
};

// Receives output row y (width() words, alpha 0xff) in the order drawn, top
// to bottom; false stops the drawing.
using RowSink = std::function<bool(int y, const std::uint32_t* row)>;

// False when the sink stopped it or the frame is empty.
bool renderView(RowSource& source, const ViewFrame& frame, const RowSink& sink);

// Marker geometry for a given scale factor: the ring's inner and outer radius.
struct MarkerRadii {
    double inner = 0, outer = 0;
};
MarkerRadii markerRadii(double scale);

}  // namespace skv::view
