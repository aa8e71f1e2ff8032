#pragma once
// Decodes a PNG at 8 bits a sample, straight into a 32-bit picture
// (RGB32, or ARGB32 when the PNG has transparency). Qt's decoder keeps a
// 16-bit PNG at 8 bytes a pixel and the bitmap writer then copies it once
// more at 4; here the picture is the only full-size copy.

#include <QIODevice>
#include <QImage>
#include <string>

namespace skv {

// Reads the PNG from input into image; on failure returns false, leaves image
// null and says why in `why`.
bool decodePngEightBit(QIODevice& input, QImage& image, std::string& why);

}  // namespace skv
