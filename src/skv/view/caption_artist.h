#pragma once
// Draws the caption's words for the view around the home: legible text on a
// shaded box, so it reads on cloud white and on night black alike, sized for
// the monitor's scale factor. The real artist sets type with the desktop's
// fonts (Qt); the tests use a fake.

#include <string>

#include "skv/view/view_frame.h"

namespace skv::view {

class CaptionArtist {
  public:
    virtual ~CaptionArtist() = default;
    // The caption as premultiplied pixels; empty when it cannot be drawn.
    virtual Overlay draw(const std::string& text, double scale) = 0;
};

}  // namespace skv::view
