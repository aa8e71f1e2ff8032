#include "outside_text.h"

namespace skv {

namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool isHostCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || c == '.' || c == '-' || c == '_' || c == '~' ||
           c == '%' || byte >= 0x80;
}

// "host", "host:port", "[v6]" or "[v6]:port": what may stand between the
// user part and the path of an address.
bool isHostAndPort(std::string_view text) {
    std::size_t hostEnd = 0;
    if (!text.empty() && text.front() == '[') {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos)
            return false;
        ++hostEnd;
    } else {
        while (hostEnd < text.size() && isHostCharacter(text[hostEnd])) ++hostEnd;
        if (hostEnd == 0)
            return false;
    }
    if (hostEnd == text.size())
        return true;
    if (text[hostEnd] != ':')
        return false;
    for (std::size_t i = hostEnd + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The text from `from` up to the next "/", "?" or "#" (or the end).
std::string_view upToPath(std::string_view text, std::size_t from) {
    const std::size_t end = text.find_first_of("/?#", from);
    return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

}  // namespace

std::string blankControlCharacters(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (isControl(c))
            c = ' ';
    }
    return out;
}

std::string maskAddressCredentials(const std::string& address) {
    const std::size_t slashes = address.find("//");
    if (slashes == std::string::npos)
        return address;
    const std::size_t start = slashes + 2;
    const std::string_view text(address);
    const std::string_view authority = upToPath(text, start);
    // "host" or "host:port" up to the path, with no "@" in it: there is no
    // user part, and an "@" further on belongs to the path or the query.
    if (authority.find('@') == std::string_view::npos && isHostAndPort(authority))
        return address;
    // The user part ends at the first "@" that a host (and port) follows up
    // to the path. Before it, "/", "?", "#" and "@" belong to the password.
    std::size_t userEnd = std::string::npos;
    for (std::size_t at = text.find('@', start); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        if (isHostAndPort(upToPath(text, at + 1))) {
            userEnd = at;
            break;
        }
    }
    if (userEnd == std::string::npos) {
        // No host after any "@": mask up to the last one, the safe side.
        userEnd = text.rfind('@');
        if (userEnd == std::string_view::npos || userEnd < start)
            return address;
    }
    return address.substr(0, start) + "***" + address.substr(userEnd);
}

}  // namespace skv
