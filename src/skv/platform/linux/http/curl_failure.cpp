#include "curl_failure.h"

#include <cerrno>

#include "skv/retrieval/failure_vocabulary.h"

namespace skv {

namespace {

rt::RuntimeError statusFailure(long status, const std::string& reason) {
    const std::string phrase = reason.empty() ? standardReason(status) : reason;
    std::string description = std::to_string(status);
    if (!phrase.empty())
        description += " " + phrase;
    return {kHttpServerStatus, description};
}

// Socket failures by errno, as Windows Sockets numbers + 15001.
std::int32_t socketFailure(long err, std::int32_t fallback) {
    switch (err) {
        case ECONNREFUSED:
            return kSocketRefused;
        case ETIMEDOUT:
            return kSocketTimedOut;
        case ECONNRESET:
        case EPIPE:
            return kSocketReset;
        case ECONNABORTED:
            return 25054;
        case ENETDOWN:
            return 25051;
        case ENETUNREACH:
            return 25052;
        case EHOSTUNREACH:
            return 25066;
        case EHOSTDOWN:
            return 25065;
        case EADDRNOTAVAIL:
            return 25050;
        case EADDRINUSE:
            return 25049;
        case EMFILE:
            return 25025;
        case ENOBUFS:
            return 25056;
        case EACCES:
            return 25014;
        default:
            return fallback;
    }
}

bool isTlsFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string standardReason(long status) {
    switch (status) {
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return {};
    }
}

std::optional<rt::RuntimeError> failureOf(const TransferEnd& end) {
    const std::string& d = end.detail;
    switch (end.code) {
        case CURLE_OK:
            if (end.responseCode >= 300)
                return statusFailure(end.responseCode, end.reason);
            return std::nullopt;
        case CURLE_TOO_MANY_REDIRECTS:
            return statusFailure(end.responseCode, end.reason);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return rt::RuntimeError(kResolverHostNotFound, d);
        case CURLE_OPERATION_TIMEDOUT:
            return rt::RuntimeError(kSocketTimedOut, d);
        case CURLE_COULDNT_CONNECT:
            return rt::RuntimeError(socketFailure(end.osErrno, kSocketRefused), d);
        case CURLE_PARTIAL_FILE:
            return rt::RuntimeError(kHttpInterrupted, d);
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The address was checked before the transfer: a redirection to
            // another scheme, or an answer without an HTTP status line.
            if (end.responseCode >= 300 && end.responseCode < 400)
                return rt::RuntimeError(kHttpBadScheme, d);
            return rt::RuntimeError(kHttpNotHttp, d);
        case CURLE_WEIRD_SERVER_REPLY:
            return rt::RuntimeError(kHttpNotHttp, d);
        case CURLE_URL_MALFORMAT:
            return rt::RuntimeError(kHttpBadAddress, d);
        case CURLE_WRITE_ERROR:
            if (end.fileErrno == ENOSPC || end.fileErrno == EDQUOT || end.fileErrno == EFBIG)
                return rt::RuntimeError(kHttpDiskFull, d);
            return rt::RuntimeError(kHttpCantOpenFile, d);
        case CURLE_OUT_OF_MEMORY:
            return rt::RuntimeError(25056, d);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PROXY:
            if (end.connectCode >= 300)
                return statusFailure(end.connectCode, {});
            if (end.bodyStarted)
                return rt::RuntimeError(kHttpInterrupted, d);
            return rt::RuntimeError(socketFailure(end.osErrno, 25053), d);
        default:
            if (isTlsFailure(end.code))
                return rt::RuntimeError(kHttpSecureChannel, d);
            return rt::RuntimeError(25053, d);
    }
}

}  // namespace skv
