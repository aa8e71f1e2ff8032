#include "skv/view/view_frame.h"

#include <algorithm>
#include <cmath>

namespace skv::view {

ViewFrame frameFor(const CropPlan& plan, int width, int height, double scale) {
    ViewFrame frame;
    frame.source = plan.source;
    frame.width = width;
    frame.height = height;
    frame.scale = scale > 0 ? scale : 1;
    if (plan.aroundHome() && plan.source.width > 0 && plan.source.height > 0) {
        frame.marker = PixelPoint{(plan.home.column - plan.source.left) * width / plan.source.width,
                                  (plan.home.row - plan.source.top) * height / plan.source.height};
    }
    return frame;
}

void placeCaption(ViewFrame& frame, Overlay caption) {
    const int margin = static_cast<int>(std::lround(12 * frame.scale));
    frame.captionLeft = std::min(margin, std::max(0, frame.width - caption.width));
    frame.captionTop = std::max(0, frame.height - caption.height - margin);
    frame.caption = std::move(caption);
}

}  // namespace skv::view
