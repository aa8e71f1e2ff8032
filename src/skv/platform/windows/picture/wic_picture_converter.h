#pragma once
// The picture services of an update over the Windows Imaging Component:
// files are decoded by their content, never by their name, and written as
// 24-bit Windows bitmaps through the file layer (new file, then an atomic
// replace).
//
// A download passes the header check every converter shares before it is
// decoded: a picture that declares more pixels than the limit, whose
// decoder would hold too much beside it, or whose data is cut off, is
// refused as an invalid picture with the same sentence on every system. Of
// a GIF only the first frame is decoded (its "restore previous" disposal
// keeps nothing), and a PNG of 16 bits a sample or with a palette is held at
// three bytes a pixel like every other picture: the held picture is the
// bitmap file itself. A decode that runs longer than its time ends as an
// invalid picture. Decoding and writing run on a worker thread while the
// window thread keeps handling events; each joins COM for itself.

#include <chrono>
#include <cstdint>

#include "skv/app/update/update_ports.h"
#include "skv/core/ports.h"
#include "skv/platform/windows/picture/bitmap_image.h"

namespace skv {

class WicPictureConverter : public PictureConverter {
  public:
    // Without a pump the work runs on the calling thread.
    explicit WicPictureConverter(std::uint64_t maxPixels, EventPump* pump = nullptr);

    // Checks by content that the download is a picture and copies it
    // unchanged to gifPath (a new file put in place): load() reads PNG
    // itself, so every colour is kept.
    rt::Outcome convertPng(const std::string& pngPath, const std::string& gifPath) override;
    rt::Outcome load(const std::string& path) override;
    // Replaces the file as a whole, so a reader of the previous bitmap keeps
    // the previous picture.
    rt::Outcome writeBitmap(const std::string& bmpPath) override;
    std::pair<int, int> heldSize() const override;
    // Draws the frame into a bitmap of the frame's size (the decoded picture
    // is read row by row, never copied) and puts the file in place as a whole.
    rt::Outcome writeView(const view::ViewFrame& frame, const std::string& bmpPath) override;
    void release() override;

    // A decode that takes longer ends as an invalid picture.
    void setDecodeTime(std::chrono::milliseconds time) { decodeTime_ = time; }

    const BitmapImage& picture() const { return picture_; }
    std::uint64_t maxPixels() const { return maxPixels_; }

  private:
    std::uint64_t maxPixels_;
    EventPump* pump_;
    std::chrono::milliseconds decodeTime_ = std::chrono::seconds(300);
    BitmapImage picture_;
};

}  // namespace skv
