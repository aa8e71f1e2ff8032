#pragma once
// Recognises the picture formats the program accepts from the first bytes of
// a file, whatever the file is called.

#include <string>
#include <string_view>

namespace skv {

enum class PictureFormat { Unknown, Gif, Jpeg, Bmp, Png };

// The format whose signature the bytes start with.
PictureFormat sniffPictureFormat(std::string_view head);

// The format of the file at path; Unknown when it cannot be read.
PictureFormat sniffPictureFile(const std::string& path);

// Qt's name of the format ("gif", "jpeg", "bmp", "png"), empty for Unknown.
const char* qtFormatName(PictureFormat format);

}  // namespace skv
