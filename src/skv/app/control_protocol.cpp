#include "control_protocol.h"

#include <array>
#include <utility>

#include "skv/core/outside_text.h"

namespace skv {

namespace {

constexpr std::array<std::pair<std::string_view, ControlRequest>, 3> kWords{{
    {"status", ControlRequest::Status},
    {"update", ControlRequest::Update},
    {"end", ControlRequest::End},
}};

// Room for the status text: the reply less its fixed parts and the longest
// time and age fields.
constexpr std::size_t kMaxFieldBytes = 300;

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One field of a reply: no control characters, at most kMaxFieldBytes, never
// cut inside a UTF-8 sequence.
std::string field(std::string_view text) {
    std::string shown = blankControlCharacters(text.substr(0, kMaxFieldBytes + 1));
    if (shown.size() <= kMaxFieldBytes)
        return shown;
    std::size_t end = kMaxFieldBytes;
    while (end > 0 && isContinuationByte(shown[end])) --end;
    shown.resize(end);
    return shown;
}

std::optional<std::int64_t> parseAge(std::string_view text) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string_view requestWord(ControlRequest request) {
    for (const auto& [word, value] : kWords) {
        if (value == request)
            return word;
    }
    return {};
}

rt::Result<ControlRequest> parseControlRequest(std::string_view line) {
    if (line.size() + 1 > kMaxRequestBytes)
        return rt::Failure{"the request is longer than " + std::to_string(kMaxRequestBytes - 1) +
                           " bytes"};
    for (const char c : line) {
        if (isControl(c))
            return rt::Failure{"the request holds a control character"};
    }
    for (const auto& [word, value] : kWords) {
        if (line == word)
            return value;
    }
    return rt::Failure{"unknown request; ask for status, update or end"};
}

std::string statusReply(const SkvStatus& status) {
    const std::string age = status.pictureAgeSeconds && *status.pictureAgeSeconds >= 0
                                ? std::to_string(*status.pictureAgeSeconds)
                                : "-";
    return "ok status\t" + field(status.lastUpdate) + "\t" + age + "\t" + field(status.statusText) +
           "\n";
}

std::string acceptedReply(ControlRequest request) {
    return "ok " + std::string(requestWord(request)) + "\n";
}

std::string refusalReply(std::string_view why) {
    return "error " + field(why) + "\n";
}

rt::Result<SkvStatus> parseControlReply(ControlRequest request, std::string_view line) {
    constexpr std::string_view kError = "error ";
    if (line.substr(0, kError.size()) == kError)
        return rt::Failure{field(line.substr(kError.size()))};
    const std::string accepted = "ok " + std::string(requestWord(request));
    if (request != ControlRequest::Status) {
        if (line == accepted)
            return SkvStatus{};
        return rt::Failure{"Skyvane gave an answer that does not fit the request"};
    }
    // "ok status" TAB time TAB age TAB text: exactly four fields.
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t tab = line.find('\t', start);
        const bool last = i + 1 == fields.size();
        if (last != (tab == std::string_view::npos))
            return rt::Failure{"Skyvane gave a status that cannot be read"};
        fields[i] = line.substr(start, last ? std::string_view::npos : tab - start);
        start = tab + 1;
    }
    const std::optional<std::int64_t> age = parseAge(fields[2]);
    if (fields[0] != accepted || (!age && fields[2] != "-"))
        return rt::Failure{"Skyvane gave a status that cannot be read"};
    return SkvStatus{field(fields[1]), field(fields[3]), age};
}

}  // namespace skv
