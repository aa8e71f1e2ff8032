#pragma once
// The picture services of an update over Qt's image I/O: files are decoded by
// their content, never by their name, and written as Windows bitmaps.

#include <QImage>

#include "skv/app/update/update_ports.h"

namespace skv {

class QtPictureConverter : public PictureConverter {
  public:
    QtPictureConverter();

    // Checks by content that the download is a picture, then hands its bytes
    // on unchanged: the loader reads PNG itself, so nothing is decoded here
    // and every colour is kept.
    StepOutcome convertPng(const std::string& pngPath, const std::string& gifPath) override;
    StepOutcome load(const std::string& path) override;
    // Replaces the file as a whole (new file, then rename), so a link to the
    // previous bitmap keeps the previous picture.
    StepOutcome writeBitmap(const std::string& bmpPath) override;
    void release() override;

    const QImage& picture() const { return picture_; }

  private:
    QImage picture_;
};

}  // namespace skv
