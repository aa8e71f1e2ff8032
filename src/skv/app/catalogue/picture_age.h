#pragma once
// How old a picture is, from the Last-Modified line of the server's answer,
// in words: "taken 12 minutes ago". A picture older than three hours is
// stale: its source has probably stopped.

#include <cstdint>
#include <optional>
#include <string>

namespace skv {

inline constexpr std::int64_t kStaleAfterSeconds = 3 * 60 * 60;

// Seconds since 1970 (UTC) of an HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT",
// the older "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
std::optional<std::int64_t> parseHttpDate(const std::string& text);

// "taken just now", "taken 1 minute ago", "taken 12 minutes ago", "taken 5
// hours ago", "taken 3 days ago"; a date ahead of the clock by more than
// five minutes gives "dated ahead of this computer's clock".
std::string takenAgo(std::int64_t ageSeconds);

bool isStale(std::int64_t ageSeconds);

}  // namespace skv
