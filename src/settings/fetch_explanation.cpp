/*
 * Turns the facts of a failed fetch into a sentence for the user. The failure number picks the
 * case, and a proxy host that is not empty decides whether the proxy or the server is named. For
 * an HTTP error the status is read back out of the description text.
 */
#include "fetch_explanation.h"

#include "skv/retrieval/failure_vocabulary.h"

namespace skv {

namespace {

// Reads the three leading digits: "502 Bad Gateway" gives 5, 50, then 502. A shorter text or one
// that starts otherwise gives 0, which matches neither of the proxy cases below.
int statusOf(const std::string& description) {
    if (description.size() < 3)
        return 0;
    int status = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (description[i] < '0' || description[i] > '9')
            return 0;
        status = status * 10 + (description[i] - '0');
    }
    return status;
}

}  // namespace

std::string addressHost(const std::string& address) {
    const std::size_t scheme = address.find("//");
    std::string rest = scheme == std::string::npos ? address : address.substr(scheme + 2);
    // The path goes first, because an @ or a colon in it would mislead the later cuts:
    // me:pw@host:80/a becomes me:pw@host:80, then host:80, then host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    // A bracketed IPv6 host holds colons itself: [::1]:80 gives [::1]. Without the closing
    // bracket, npos + 1 wraps to 0 and the result is empty.
    if (!rest.empty() && rest[0] == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

std::string explainFetchFailure(const FetchFacts& f) {
    const bool viaProxy = !f.proxyHost.empty();
    const std::string proxy = f.proxyHost + ":" + std::to_string(f.proxyPort);
    switch (f.failure) {
        case 0:
            return {};
        case kResolverHostNotFound:
            if (viaProxy)
                return "The proxy's name " + f.proxyHost +
                       " was not found: this computer has no network, or the name is wrong.";
            return "The server's name " + f.serverHost +
                   " was not found: this computer has no network, or the name is wrong.";
        case kSocketRefused:
        case kSocketTimedOut:
        case kSocketReset:
            if (viaProxy)
                return "The proxy " + proxy +
                       " refused the connection or did not answer: check its host and port.";
            return "The server " + f.serverHost +
                   " refused the connection or did not answer: there may be no network.";
        case kHttpSecureChannel:
            return "The secure connection to " + f.serverHost +
                   " failed: its certificate was not accepted.";
        case kHttpServerStatus: {
            const int status = statusOf(f.description);
            if (viaProxy && status == 407)
                return "The proxy " + proxy +
                       " was reached but refuses to work without the right user and password.";
            // A proxy answers 5xx for a server it cannot reach or that failed.
            if (viaProxy && status >= 500)
                return "The proxy " + proxy +
                       " was reached, but the picture could not be had from " + f.serverHost +
                       " (" + f.description + ").";
            // Other statuses are put down to the server even through a proxy: a 404 was passed on
            // by a proxy that worked, so the proxy is only mentioned.
            return "The server " + f.serverHost + " answered with an error: " + f.description +
                   (viaProxy ? " (through the proxy " + proxy + ")." : ".");
        }
        default:
            return {};
    }
}

}  // namespace skv
