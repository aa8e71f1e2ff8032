#pragma once
// The text of the picture-address settings file: two lines, each ended by
// CR LF, each holding three comma-separated fields in double quotes.
//
// A double quote inside a value is written twice; files whose values hold no
// double quote are byte for byte what the plain format gives. Control
// characters (a line break would split the line and make the file unreadable
// at the next start) are never written: they are left out of the value.

#include <optional>
#include <string>
#include <string_view>

#include "skv/core/context.h"

namespace skv {

// Files larger than this are not settings files (six addresses and
// passwords fit many times over).
inline constexpr std::size_t kMaxUrlFileBytes = 64 * 1024;

std::string formatUrlFile(const UrlSettingsRecord& settings);

// The six fields in file order, or nothing when the text does not hold six
// readable fields (short file, a quote that never closes, control bytes).
//
// Reading: leading blanks of a field are skipped; a field that starts with a
// double quote runs to the next lone double quote and whatever follows up to
// the separator is skipped; any other field runs to the next comma or line
// end. Line ends are CR LF, LF or CR; a line end also ends a field. A tab
// inside a value is left out, as it is when the file is written, so that the
// value read is the value written back.
std::optional<UrlSettingsRecord> parseUrlFile(std::string_view text);

}  // namespace skv
