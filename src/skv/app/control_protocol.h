#pragma once
// The line protocol of the control channel through which other programs of
// the same user reach the running skv. A client sends one request line and
// reads one reply line; each line ends with a line feed.
//
//   request  "status" | "update" | "end"
//   replies  "ok status<TAB><last update><TAB><picture age><TAB><status text>"
//            "ok update" | "ok end"
//            "error <sentence>"
//
// <last update> is the local time of the last update's outcome
// ("2026-12-18 08:30:12") or empty before the first; <picture age> is the
// number of seconds since the last picture arrived, or "-" for none yet.
// Texts in a reply never hold control characters (tabs included) and are cut
// so that a reply stays within kMaxReplyBytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/outcome.h"

namespace skv {

// A request line with its line feed; a longer one is refused unread.
inline constexpr std::size_t kMaxRequestBytes = 64;
// A reply line with its line feed.
inline constexpr std::size_t kMaxReplyBytes = 1024;

enum class ControlRequest { Status, Update, End };

// What skv tells about itself.
struct SkvStatus {
    std::string lastUpdate;  // local time of the last update's outcome, empty before one
    std::string statusText;  // "Skyvane status - OK" or why the last update failed
    std::optional<std::int64_t> pictureAgeSeconds;  // none before the first picture
    bool operator==(const SkvStatus&) const = default;
};

// The request a line (without its line feed) asks for, or why it is refused.
rt::Result<ControlRequest> parseControlRequest(std::string_view line);

// The reply lines skv sends, each with its line feed.
std::string statusReply(const SkvStatus& status);
std::string acceptedReply(ControlRequest request);
std::string refusalReply(std::string_view why);

// A reply line (without its line feed) to the request: the status it tells
// for "status" (empty for the others), or the refusal's sentence.
rt::Result<SkvStatus> parseControlReply(ControlRequest request, std::string_view line);

// The request's word, as sent.
std::string_view requestWord(ControlRequest request);

}  // namespace skv
