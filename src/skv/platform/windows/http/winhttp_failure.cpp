#include "skv/platform/windows/http/winhttp_failure.h"

#include <cstdint>

#include "skv/retrieval/failure_vocabulary.h"

namespace skv {

namespace {

// WinHTTP's error numbers (winhttp.h), written out so that the table needs
// no system header.
enum : unsigned long {
    kOutOfMemory = 8,
    kNotEnoughQuota = 14,
    kWinHttpTimeout = 12002,
    kWinHttpInvalidUrl = 12005,
    kWinHttpUnrecognizedScheme = 12006,
    kWinHttpNameNotResolved = 12007,
    kWinHttpOperationCancelled = 12017,
    kWinHttpCannotConnect = 12029,
    kWinHttpConnectionError = 12030,
    kWinHttpSecureCertDateInvalid = 12037,
    kWinHttpSecureCertCnInvalid = 12038,
    kWinHttpClientAuthCertNeeded = 12044,
    kWinHttpSecureInvalidCa = 12045,
    kWinHttpInvalidServerResponse = 12152,
    kWinHttpSecureCertRevFailed = 12057,
    kWinHttpRedirectFailed = 12156,
    kWinHttpSecureChannelError = 12157,
    kWinHttpSecureInvalidCert = 12169,
    kWinHttpSecureCertRevoked = 12170,
    kWinHttpSecureFailure = 12175,
    kWinHttpSecureCertWrongUsage = 12179,
    kWinHttpHeaderSizeOverflow = 12183,
    kWinHttpChunkedEncodingHeaderSizeOverflow = 12181,
    kWinHttpResponseDrainOverflow = 12184,
    kWsaFirst = 10000,
    kWsaConnReset = 10054,
    kWsaConnAborted = 10053,
    kWsaLast = 11999,
};

}  // namespace

rt::RuntimeError winHttpFailure(unsigned long error, bool bodyStarted, const std::string& detail) {
    switch (error) {
        case kWinHttpTimeout:
            return {kSocketTimedOut, detail};
        case kWinHttpNameNotResolved:
            return {kResolverHostNotFound, detail};
        case kWinHttpCannotConnect:
            return {kSocketRefused, detail};
        case kWinHttpConnectionError:
            return {bodyStarted ? kHttpInterrupted : kSocketReset, detail};
        case kWinHttpInvalidServerResponse:
        case kWinHttpHeaderSizeOverflow:
        case kWinHttpChunkedEncodingHeaderSizeOverflow:
        case kWinHttpResponseDrainOverflow:
            return {bodyStarted ? kHttpInterrupted : kHttpNotHttp, detail};
        case kWinHttpInvalidUrl:
            return {kHttpBadAddress, detail};
        case kWinHttpUnrecognizedScheme:
        case kWinHttpRedirectFailed:
            return {kHttpBadScheme, detail};
        case kWinHttpSecureCertDateInvalid:
        case kWinHttpSecureCertCnInvalid:
        case kWinHttpClientAuthCertNeeded:
        case kWinHttpSecureInvalidCa:
        case kWinHttpSecureCertRevFailed:
        case kWinHttpSecureChannelError:
        case kWinHttpSecureInvalidCert:
        case kWinHttpSecureCertRevoked:
        case kWinHttpSecureFailure:
        case kWinHttpSecureCertWrongUsage:
            return {kHttpSecureChannel, detail};
        case kOutOfMemory:
        case kNotEnoughQuota:
            return {25056, detail};
        case kWinHttpOperationCancelled:
            return {25053, detail};
        default:
            break;
    }
    if (error >= kWsaFirst && error <= kWsaLast) {
        if (bodyStarted && (error == kWsaConnReset || error == kWsaConnAborted))
            return {kHttpInterrupted, detail};
        // The failure numbers are the Windows Sockets numbers moved up.
        return {static_cast<std::int32_t>(error) + kSocketCodeOffset, detail};
    }
    return {25053, detail};
}

}  // namespace skv
