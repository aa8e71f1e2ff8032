#include "failure_vocabulary.h"

#include <array>
#include <utility>

namespace skv {

namespace {

struct StatusText {
    const char* status;
    const char* text;
};

constexpr std::array<StatusText, 11> kStatusTexts{{
    {"301", "Moved Permanently."},
    {"302", "Moved Temporarily."},
    {"303", "Other."},
    {"304", "Not changed."},
    {"400", "Bad request.'Error in the request, please correct it."},
    {"401",
     "Unauthorized action.  Invalid userid or expired password or possible proxy server "
     "authentication problems.  Please check these SETUP items and retry."},
    {"403", "The Server is refusing to process the request."},
    {"404", "Server File Not Found."},
    {"500", "Internal Server Error."},
    {"501", "Not Implemented."},
    {"503", "Server Unavailable.  Try again later."},
}};

struct SocketText {
    std::int32_t number;
    const char* text;
};

constexpr std::array<SocketText, 50> kSocketTexts{{
    {25005, "Interrupted system call"},
    {25010, "Bad file number"},
    {25014, "Access denied"},
    {25015, "Bad address"},
    {25023, "Invalid argument"},
    {25025, "Too many open files"},
    {25036, "Operation would block. Check also the DataToSend property of the control (if any)"},
    {25037, "Operation now in progress"},
    {25038, "Operation already in progress"},
    {25039, "Socket operation on non-socket"},
    {25040, "Destination address required"},
    {25041, "Message too long"},
    {25042, "Protocol wrong type for socket"},
    {25043, "Bad protocol option"},
    {25044, "Protocol not supported"},
    {25045, "Socket type not supported"},
    {25046, "Operation not supported on socket"},
    {25047, "Protocol family not supported"},
    {25048, "Address family not supported by protocol family"},
    {25049, "Address already in use"},
    {25050, "Can't assign requested address"},
    {25051, "Network is down"},
    {25052, "Network is unreachable"},
    {25053, "Net dropped connection or reset"},
    {25054, "Software caused connection abort"},
    {25055, "Connection reset by peer"},
    {25056, "No buffer space available"},
    {25057, "Socket is already connected"},
    {25058, "Socket is not connected"},
    {25059, "Can't send after socket shutdown"},
    {25060, "Too many references, can't splice"},
    {25061, "Connection timed out"},
    {25062, "Connection refused"},
    {25063, "Too many levels of symbolic links"},
    {25064, "File name too long"},
    {25065, "Host is down"},
    {25066, "No route to host"},
    {25067, "Directory Not Empty"},
    {25068, "Too many processes"},
    {25069, "Too many users"},
    {25070, "Disc Quota Exceeded"},
    {25071, "Stale NFS file handle"},
    {25072, "Too many levels of remote in path"},
    {25092, "Network subsystem is unavailable"},
    {25093, "WINSOCK DLL Version out of range"},
    {25094, "Winsock not loaded yet"},
    {26002, "Host not found"},
    {26003, "Non-authoritative 'Host not found' (try again or check DNS setup)"},
    {26004, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {26005, "Valid name, no data record (check DNS setup)"},
}};

// Failures whose own HTTP text replaces the socket wording.
const char* httpFailureText(std::int32_t number) {
    switch (number) {
        case kHttpNoServer:
            return "HTTP error: No server specified in URL";
        case kHttpBadScheme:
            return "HTTP error: Specified URLScheme is invalid";
        case kHttpInterrupted:
            return "HTTP error: Operation interrupted";
        case kHttpCantOpenFile:
            return "HTTP error: Can't open attached file";
        case kHttpSecureChannel:
            return "HTTP error: Secure connection failed; the server's certificate could not be "
                   "verified or the TLS handshake was refused";
        case kHttpNotHttp:
            return "HTTP error: The server's answer is not HTTP";
        case kHttpBadAddress:
            return "HTTP error: The address is not a valid URL (look for blanks, or a port "
                   "above 65535)";
        case kHttpTooLarge:
            return "HTTP error: The file is larger than the download limit; the download was "
                   "stopped and the partial file removed";
        case kHttpDiskFull:
            return "HTTP error: No room left to store the downloaded file (disk full or file "
                   "size limit reached)";
        case kHttpLocalRedirect:
            return "HTTP error: The server redirected the download to an address of this "
                   "computer (loopback or unspecified); the redirection was refused";
        default:
            return nullptr;
    }
}

}  // namespace

std::string serverstatusmessage(const std::string& description) {
    const std::string code = description.substr(0, 3);
    for (const StatusText& entry : kStatusTexts) {
        if (code == entry.status)
            return entry.text;
    }
    return "Server returned " + description;
}

std::string socketerrortext(std::int32_t number) {
    for (const SocketText& entry : kSocketTexts) {
        if (entry.number == number)
            return entry.text;
    }
    return {};
}

std::string addressSuffix(const std::string& address) {
    return " (occurred in kelengineform/general/httpget while accessing " + address + ")";
}

FailureText failuremessage(std::int32_t number, const std::string& address) {
    FailureText result;
    // In 64 bits: the subtraction cannot overflow for any failure number.
    const std::string code = std::to_string(static_cast<std::int64_t>(number) - kSocketCodeOffset);
    if (const char* http = httpFailureText(number)) {
        result.status = RetrieveStatus::HttpError;
        result.message = http;
    } else if (number == kSocketTimedOut) {
        result.status = RetrieveStatus::WinsockError;
        result.message = socketerrortext(number) + " (" + code +
                         ").  Internet service down, slow internet response or possible invalid "
                         "Proxy Server Information.  Try again later or correct proxy server "
                         "information and try again.";
    } else if (number == kResolverHostNotFound) {
        result.status = RetrieveStatus::WinsockError;
        result.message = socketerrortext(number) + " (" + code +
                         ").  Possible invalid Proxy Server Information.  Correct proxy server "
                         "information and try again.";
    } else {
        result.status = RetrieveStatus::WinsockError;
        result.message = "WINSOCK error: " + code + ". " + socketerrortext(number);
    }
    result.message += addressSuffix(address);
    return result;
}

}  // namespace skv
