#pragma once
// The caption of the view around the home set in the desktop's sans-serif
// font with QPainter: white text with a dark outline on a shaded, rounded
// box, legible on cloud white and on night black, sized for the monitor's
// scale factor. Needs a QGuiApplication.

#include "skv/view/caption_artist.h"

namespace skv {

class QtCaptionArtist : public view::CaptionArtist {
  public:
    view::Overlay draw(const std::string& text, double scale) override;
};

}  // namespace skv
