#include "curl_failure.h"

#include <cerrno>

#include "skv/platform/common/http/status_failure.h"
#include "skv/retrieval/failure_vocabulary.h"

namespace skv {

namespace {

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
