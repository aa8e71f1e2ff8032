#pragma once
// A decoded picture as the view's row source: rows of 32-bit pixels read
// straight from the picture when it holds them, otherwise one row at a time
// converted (grey, palette, 24-bit, transparency shown on black), so no
// second full-size copy is made.

#include <QImage>
#include <vector>

#include "skv/view/view_renderer.h"

namespace skv {

class PictureRows : public view::RowSource {
  public:
    explicit PictureRows(const QImage& picture);
    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    const std::uint32_t* row(int y) override;

  private:
    const QImage& picture_;
    bool direct_;
    std::vector<std::uint32_t> converted_;
};

}  // namespace skv
