#pragma once
// The failure vocabulary of a fetch: the numbering of the HTTP component's
// failures, the texts for server error statuses and for HTTP and socket
// failures, and the table of socket failure texts.

#include <cstdint>
#include <string>

#include "skv/core/retrieve_status.h"

namespace skv {

// Failure numbers the fetch tells apart.
enum HttpFailure : std::int32_t {
    kHttpServerStatus = 20152,      // the answer's status was not a success
    kHttpNoServer = 20153,          // no server part in the address
    kHttpBadScheme = 20154,         // the address scheme is not supported
    kHttpInterrupted = 20302,       // transfer cut off
    kHttpCantOpenFile = 20303,      // the local file cannot be opened or written
    kHttpSecureChannel = 20310,     // TLS handshake or certificate check failed
    kHttpNotHttp = 20311,           // the server's answer is not HTTP at all
    kHttpBadAddress = 20312,        // the address cannot be read as a URL
    kHttpTooLarge = 20313,          // the body is larger than the download limit
    kHttpDiskFull = 20314,          // no room left to write the body
    kHttpLocalRedirect = 20315,     // a redirection from elsewhere to this computer
    kSocketTimedOut = 25061,        // 10060
    kSocketRefused = 25062,         // 10061
    kSocketReset = 25055,           // 10054
    kResolverHostNotFound = 26002,  // 11001
};

// The Windows Sockets code a failure number stands for.
inline constexpr std::int32_t kSocketCodeOffset = 15001;

struct FailureText {
    RetrieveStatus status = RetrieveStatus::None;  // HttpError or WinsockError
    std::string message;                           // ends with the address suffix
};

// The message for a server error status, chosen by the first three
// characters of the component's description.
std::string serverstatusmessage(const std::string& description);

// Status word and message for any other transfer failure. The address is
// shown as given; callers pass it through maskAddressCredentials first.
FailureText failuremessage(std::int32_t number, const std::string& address);

// The text of a socket or resolver failure number; empty for any other.
std::string socketerrortext(std::int32_t number);

// " (occurred in kelengineform/general/httpget while accessing <address>)"
std::string addressSuffix(const std::string& address);

}  // namespace skv
