#include "skv/platform/windows/http/request_address.h"

#include "runtime/runtime_error.h"
#include "runtime/text.h"
#include "skv/retrieval/failure_vocabulary.h"

namespace skv {

namespace {

struct Pieces {
    std::string scheme;
    std::string userInfo;
    bool hasUserInfo = false;
    std::string host;
    std::string port;
    std::string rest;  // from the first "/" or "?" on, fragment removed
};

// "scheme://authority rest"; false when there is no "://".
bool split(std::string_view address, Pieces& out) {
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    out.scheme = rt::lcase(std::string(address.substr(0, schemeEnd)));
    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = address.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = address.size();
    std::string_view authority = address.substr(authorityStart, authorityEnd - authorityStart);
    std::string_view rest = address.substr(authorityEnd);
    rest = rest.substr(0, rest.find('#'));
    out.rest = std::string(rest);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        out.userInfo = std::string(authority.substr(0, at));
        out.hasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    std::size_t portColon = std::string_view::npos;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            portColon = close + 1;
        else if (close + 1 != authority.size())
            return false;
    } else {
        portColon = authority.find(':');
    }
    out.host = std::string(authority.substr(0, portColon));
    if (portColon != std::string_view::npos)
        out.port = std::string(authority.substr(portColon + 1));
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

[[noreturn]] void badAddress(const std::string& why) {
    rt::raise(kHttpBadAddress, "the address is not a valid URL: " + why);
}

}  // namespace

std::string RequestAddress::connectHost() const {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

std::string RequestAddress::hostAndPort() const {
    return port.empty() ? host : host + ":" + port;
}

RequestAddress parseRequestAddress(std::string_view address) {
    const std::size_t schemeEnd = address.find("://");
    const std::string scheme = schemeEnd == std::string_view::npos
                                   ? ""
                                   : rt::lcase(std::string(address.substr(0, schemeEnd)));
    if (scheme != "http" && scheme != "https")
        rt::raise(kHttpBadScheme, "only http and https addresses can be fetched");
    Pieces pieces;
    const bool taken = split(address, pieces);
    if (taken && pieces.host.empty() && !pieces.hasUserInfo && pieces.port.empty())
        rt::raise(kHttpNoServer, "the address names no server");
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            badAddress("it holds a blank or a control character");
    }
    if (!taken)
        badAddress("its server part is malformed");
    if (pieces.host.empty())
        rt::raise(kHttpNoServer, "the address names no server");
    RequestAddress result;
    result.secure = scheme == "https";
    result.host = pieces.host;
    result.port = pieces.port;
    result.portNumber = result.secure ? 443 : 80;
    if (!pieces.port.empty()) {
        if (pieces.port.size() > 5 ||
            pieces.port.find_first_not_of("0123456789") != std::string::npos)
            badAddress("the port is not a number");
        const long port = std::stol(pieces.port);
        if (port > 65535)
            badAddress("the port is above 65535");
        result.portNumber = static_cast<std::uint16_t>(port);
    }
    result.pathAndQuery =
        pieces.rest.empty() || pieces.rest.front() != '/' ? "/" + pieces.rest : pieces.rest;
    if (pieces.hasUserInfo) {
        const std::size_t colon = pieces.userInfo.find(':');
        result.user = percentDecoded(pieces.userInfo.substr(0, colon));
        if (colon != std::string::npos)
            result.password = percentDecoded(pieces.userInfo.substr(colon + 1));
        result.hasCredentials = true;
    }
    return result;
}

std::string hostOfAddress(std::string_view address, bool withPort) {
    Pieces pieces;
    if (!split(address, pieces) || pieces.host.empty())
        return {};
    return pieces.port.empty() || !withPort ? pieces.host : pieces.host + ":" + pieces.port;
}

std::string resolveLocation(std::string_view base, std::string_view location) {
    // A scheme: letters, digits, "+", "-", "." before the first ":".
    const std::size_t colon = location.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        location.substr(0, colon).find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string_view::npos &&
        location.find_first_of("/?#") > colon) {
        return std::string(location);
    }
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(location);
    if (location.starts_with("//"))
        return std::string(base.substr(0, schemeEnd + 1)) + std::string(location);
    std::size_t authorityEnd = base.find_first_of("/?#", schemeEnd + 3);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = base.size();
    const std::string origin(base.substr(0, authorityEnd));
    std::string_view path = base.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    if (location.empty())
        return std::string(base.substr(0, base.find('#')));
    if (location.front() == '/')
        return origin + std::string(location);
    if (location.front() == '?')
        return origin + std::string(path.empty() ? "/" : path) + std::string(location);
    if (location.front() == '#')
        return std::string(base.substr(0, base.find('#'))) + std::string(location);
    const std::size_t lastSlash = path.rfind('/');
    const std::string directory =
        lastSlash == std::string_view::npos ? "/" : std::string(path.substr(0, lastSlash + 1));
    return origin + directory + std::string(location);
}

}  // namespace skv
