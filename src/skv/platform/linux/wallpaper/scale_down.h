#pragma once
// Shrinks a large picture for the screen without a second full-size copy:
// Qt's smooth scaling first converts a palette, grey or transparent picture
// to 32 bits as a whole (an 11000 x 11000 palette bitmap would take another
// 480 MB). Here a few rows at a time are converted and averaged.

#include <QImage>

namespace skv {

// The picture reduced to width x height (each at least 1 and at most the
// picture's own), every target pixel the average of the source pixels that
// fall into it; transparency is shown on black. Format_RGB32.
QImage scaledDownInBands(const QImage& picture, int width, int height);

}  // namespace skv
