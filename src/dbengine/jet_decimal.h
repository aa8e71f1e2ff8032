#pragma once
// The Jet Decimal type (column type 0x10) as text.

#include <string>

namespace dbengine::jet {

// The 17 stored bytes: a sign byte (0x80 for negative), then a 96- or
// 128-bit magnitude as four little-endian 32-bit words, the most
// significant word first. The text has exactly `scale` digits after the
// point ("12.50" for 1250 at scale 2); scale is limited to 28.
std::string decimalText(const unsigned char* stored, int scale);

}  // namespace dbengine::jet
