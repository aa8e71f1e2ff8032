#pragma once
// The status line that starts every response ("HTTP/1.1 404 Not Found"). Its
// reason phrase is the server's own text and ends up in the message log, the
// tray tooltip and error boxes, so it is made plain text of bounded length.

#include <cstddef>
#include <string>
#include <string_view>

namespace skv {

// Longer reason phrases are cut; the usual ones are a few words.
inline constexpr std::size_t kMaxReasonBytes = 200;

struct StatusLine {
    long status = 0;     // 0 when the line holds no three-digit status code
    std::string reason;  // without control characters, trimmed, at most kMaxReasonBytes
};

// Reads a line that starts with "HTTP/" (its line end may still be there).
StatusLine parseStatusLine(std::string_view line);

}  // namespace skv
