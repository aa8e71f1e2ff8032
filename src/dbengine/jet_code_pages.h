#pragma once
// The single-byte code pages Jet 3 text can be read in.

namespace dbengine::jet {

// The code points of bytes 0x80 to 0xFF in the code page, or null for a
// code page this engine has no table for (the multi-byte East Asian ones).
const char16_t* codePageUpperHalf(unsigned codePage);

}  // namespace dbengine::jet
