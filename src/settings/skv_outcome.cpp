#include "skv_outcome.h"

namespace skv {

namespace {

constexpr std::size_t kMaxShown = 300;

std::string plainLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
        if (out.size() >= kMaxShown)
            break;
    }
    return out;
}

}  // namespace

std::optional<SkvOutcome> readSkvOutcome(const std::string& logText) {
    const std::size_t end = logText.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    const std::string entry = plainLine(logText.substr(0, end));
    const std::string kind =
        plainLine(logText.substr(end + 1, logText.find('\n', end + 1) - end - 1));
    // "<date> <time>- <text>": the time stamp is everything before "- ".
    const std::size_t dash = entry.find("- ");
    if (entry.empty() || dash == std::string::npos)
        return std::nullopt;
    const std::string when = entry.substr(0, dash);
    const std::string text = entry.substr(dash + 2);
    if (kind == "0")
        return SkvOutcome{true, "The picture arrived at " + when + "."};
    return SkvOutcome{false, "No new picture (" + when + "): " + text};
}

}  // namespace skv
