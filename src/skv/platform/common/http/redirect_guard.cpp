#include "skv/platform/common/http/redirect_guard.h"

#include <vector>

#include "runtime/text.h"

namespace skv {

namespace {

std::string refusal(const std::string& target) {
    return "the server redirected the download to " + target +
           ", an address of this computer; the redirection was refused";
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// One part of an IPv4 number: decimal, octal after a leading 0, hexadecimal
// after 0x. Nothing beyond 32 bits.
std::optional<std::uint64_t> numberPart(std::string_view part) {
    if (part.empty())
        return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const int digit = digitValue(c);
        if (digit >= base)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFULL)
            return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Four decimal parts, as an IPv6 address ends with.
std::optional<std::uint32_t> dottedQuad(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const std::string_view part : parts) {
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != part.npos)
            return std::nullopt;
        const int n = std::stoi(std::string(part));
        if (n > 255)
            return std::nullopt;
        value = (value << 8) | static_cast<std::uint32_t>(n);
    }
    return value;
}

// The 16-bit groups of one side of "::"; false when a group is malformed.
bool readGroups(std::string_view text, bool mayEndWithIpv4, std::vector<std::uint16_t>& groups) {
    if (text.empty())
        return true;
    const std::vector<std::string_view> parts = split(text, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (mayEndWithIpv4 && i + 1 == parts.size() && part.find('.') != part.npos) {
            const std::optional<std::uint32_t> v4 = dottedQuad(part);
            if (!v4)
                return false;
            groups.push_back(static_cast<std::uint16_t>(*v4 >> 16));
            groups.push_back(static_cast<std::uint16_t>(*v4 & 0xFFFF));
            continue;
        }
        if (part.empty() || part.size() > 4)
            return false;
        unsigned value = 0;
        for (const char c : part) {
            const int digit = digitValue(c);
            if (digit >= 16)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
    }
    return true;
}

}  // namespace

bool isThisComputerIpv4(std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    return first == 127 || first == 0;  // loopback, "this network" (0.0.0.0)
}

bool isThisComputerIpv6(const std::array<std::uint8_t, 16>& a) {
    bool zeroUpTo15 = true;
    for (int i = 0; i < 15; ++i) zeroUpTo15 = zeroUpTo15 && a[i] == 0;
    if (zeroUpTo15 && (a[15] == 0 || a[15] == 1))
        return true;  // :: and ::1
    bool mapped = a[10] == 0xFF && a[11] == 0xFF;
    for (int i = 0; i < 10; ++i) mapped = mapped && a[i] == 0;
    if (mapped) {
        const std::uint32_t v4 = (std::uint32_t(a[12]) << 24) | (std::uint32_t(a[13]) << 16) |
                                 (std::uint32_t(a[14]) << 8) | std::uint32_t(a[15]);
        return isThisComputerIpv4(v4);
    }
    return false;
}

bool isThisComputerAddress(std::string_view text) {
    text = text.substr(0, text.find('%'));  // zone
    if (const std::optional<std::uint32_t> v4 = dottedQuad(text))
        return isThisComputerIpv4(*v4);
    if (const auto v6 = parseIpv6(text))
        return isThisComputerIpv6(*v6);
    return false;
}

std::optional<std::uint32_t> parseIpv4Number(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() > 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> part = numberPart(parts[i]);
        if (!part)
            return std::nullopt;
        const bool last = i + 1 == parts.size();
        // The last part fills the bytes the others left.
        const int bits = last ? 8 * static_cast<int>(4 - i) : 8;
        if (bits < 32 && *part >= (1ULL << bits))
            return std::nullopt;
        value = last ? value | static_cast<std::uint32_t>(*part)
                     : value | static_cast<std::uint32_t>(*part << (8 * (3 - i)));
    }
    return value;
}

std::optional<std::array<std::uint8_t, 16>> parseIpv6(std::string_view text) {
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!readGroups(text, true, head) || head.size() != 8)
            return std::nullopt;
    } else {
        const std::string_view after = text.substr(gap + 2);
        if (after.find("::") != std::string_view::npos)
            return std::nullopt;
        if (!readGroups(text.substr(0, gap), false, head) || !readGroups(after, true, tail) ||
            head.size() + tail.size() > 7)
            return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    const auto put = [&bytes](std::size_t group, std::uint16_t value) {
        bytes[2 * group] = static_cast<std::uint8_t>(value >> 8);
        bytes[2 * group + 1] = static_cast<std::uint8_t>(value & 0xFF);
    };
    for (std::size_t i = 0; i < head.size(); ++i) put(i, head[i]);
    for (std::size_t i = 0; i < tail.size(); ++i) put(8 - tail.size() + i, tail[i]);
    return bytes;
}

HostKind hostKind(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        std::string_view inner = host.substr(1, host.size() - 2);
        inner = inner.substr(0, inner.find('%'));  // zone
        const auto v6 = parseIpv6(inner);
        if (!v6)
            return HostKind::Name;
        return isThisComputerIpv6(*v6) ? HostKind::ThisComputer : HostKind::Elsewhere;
    }
    std::string text(host);
    while (!text.empty() && text.back() == '.') text.pop_back();  // "localhost."
    text = rt::lcase(text);
    if (text == "localhost" || (text.size() > 10 && text.ends_with(".localhost")))
        return HostKind::ThisComputer;
    if (!text.empty() && text.find_first_not_of("0123456789abcdefx.") == std::string::npos) {
        if (const std::optional<std::uint32_t> v4 = parseIpv4Number(text))
            return isThisComputerIpv4(*v4) ? HostKind::ThisComputer : HostKind::Elsewhere;
    }
    return HostKind::Name;
}

void RedirectGuard::start(std::string_view host) {
    const HostKind kind = hostKind(host);
    leftThisComputer_ = kind == HostKind::Elsewhere;
    undecided_ = kind == HostKind::Name;
    redirected_ = false;
    target_.clear();
}

std::optional<std::string> RedirectGuard::redirect(std::string_view host,
                                                   const std::string& target) {
    // A name whose address was never seen (a proxy resolved it) counts as
    // elsewhere.
    if (undecided_)
        leftThisComputer_ = true;
    undecided_ = false;
    redirected_ = true;
    target_ = target;
    switch (hostKind(host)) {
        case HostKind::ThisComputer:
            if (leftThisComputer_)
                return refusal(target);
            break;
        case HostKind::Elsewhere:
            leftThisComputer_ = true;
            break;
        case HostKind::Name:
            undecided_ = true;
            break;
    }
    return std::nullopt;
}

std::optional<std::string> RedirectGuard::connection(bool here) {
    // The user's own address goes wherever it goes.
    if (redirected_ && here && leftThisComputer_)
        return refusal(target_);
    if (!here)
        leftThisComputer_ = true;
    undecided_ = false;
    return std::nullopt;
}

}  // namespace skv
