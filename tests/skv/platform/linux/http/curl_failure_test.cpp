/*
 * Checks how skv::failureOf turns the end of a libcurl transfer into a failure number and a
 * description. Two small builders make the TransferEnd values, and one test runs a table of them
 * through the function. The rows cover HTTP statuses, connection errors, answers that cannot be
 * used and local write errors, and several share a libcurl code but differ in another field that
 * must decide the number.
 */
#include "skv/platform/linux/http/curl_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Case {
    const char* name;
    skv::TransferEnd end;
    std::int32_t number;  // 0: no failure
    // Either the status line or libcurl's own text, whichever the failure must show; not checked
    // when number is 0.
    std::string description;
};

// The fixed "libcurl text" lets a row tell whether the description came from libcurl or from the
// HTTP status.
skv::TransferEnd ended(CURLcode code, long osErrno = 0, long status = 0, std::string reason = {},
                       long connectCode = 0, bool bodyStarted = false) {
    return {code, osErrno, status, std::move(reason), connectCode, bodyStarted, "libcurl text"};
}

// The body had begun with status 200, so the file's errno is all that separates these rows: ENOSPC
// gives 20314, EACCES 20303.
skv::TransferEnd writeFailed(int fileErrno) {
    skv::TransferEnd end = ended(CURLE_WRITE_ERROR, 0, 200, "OK", 0, true);
    end.fileErrno = fileErrno;
    return end;
}

TEST(CurlFailure, MapsTransferEndsOntoFailureNumbers) {
    // ECONNRESET gives 25055 before the answer but 20302 once the body has started. A missing
    // reason is filled in for 503, while 599 stays a bare number. A 407 from the proxy's CONNECT
    // counts although the status itself is 0.
    const Case cases[] = {
        {"success", ended(CURLE_OK, 0, 200, "OK"), 0, ""},
        {"not found", ended(CURLE_OK, 0, 404, "Not Found"), 20152, "404 Not Found"},
        {"status without reason", ended(CURLE_OK, 0, 503), 20152, "503 Service Unavailable"},
        {"unknown status without reason", ended(CURLE_OK, 0, 599), 20152, "599"},
        {"unfollowed redirection", ended(CURLE_OK, 0, 304, "Not Modified"), 20152,
         "304 Not Modified"},
        {"too many redirections", ended(CURLE_TOO_MANY_REDIRECTS, 0, 302, "Found"), 20152,
         "302 Found"},
        {"proxy refused the tunnel", ended(CURLE_RECV_ERROR, 0, 0, "", 407), 20152,
         "407 Proxy Authentication Required"},
        {"name not found", ended(CURLE_COULDNT_RESOLVE_HOST), 26002, "libcurl text"},
        {"proxy name not found", ended(CURLE_COULDNT_RESOLVE_PROXY), 26002, "libcurl text"},
        {"time-out", ended(CURLE_OPERATION_TIMEDOUT), 25061, "libcurl text"},
        {"refused", ended(CURLE_COULDNT_CONNECT, ECONNREFUSED), 25062, "libcurl text"},
        {"connect timed out", ended(CURLE_COULDNT_CONNECT, ETIMEDOUT), 25061, "libcurl text"},
        {"unreachable", ended(CURLE_COULDNT_CONNECT, ENETUNREACH), 25052, "libcurl text"},
        {"no route", ended(CURLE_COULDNT_CONNECT, EHOSTUNREACH), 25066, "libcurl text"},
        {"reset before the answer", ended(CURLE_RECV_ERROR, ECONNRESET), 25055, "libcurl text"},
        {"reset in the body", ended(CURLE_RECV_ERROR, ECONNRESET, 200, "OK", 0, true), 20302,
         "libcurl text"},
        {"body cut off", ended(CURLE_PARTIAL_FILE, 0, 200, "OK", 0, true), 20302, "libcurl text"},
        {"empty reply", ended(CURLE_GOT_NOTHING), 25053, "libcurl text"},
        {"redirection to another scheme", ended(CURLE_UNSUPPORTED_PROTOCOL, 0, 302, "Found"), 20154,
         "libcurl text"},
        {"answer without a status line", ended(CURLE_UNSUPPORTED_PROTOCOL), 20311, "libcurl text"},
        {"answer libcurl cannot read", ended(CURLE_WEIRD_SERVER_REPLY), 20311, "libcurl text"},
        {"malformed address", ended(CURLE_URL_MALFORMAT), 20312, "libcurl text"},
        {"file not writable", ended(CURLE_WRITE_ERROR), 20303, "libcurl text"},
        {"disk full", writeFailed(ENOSPC), 20314, "libcurl text"},
        {"quota exhausted", writeFailed(EDQUOT), 20314, "libcurl text"},
        {"file size limit", writeFailed(EFBIG), 20314, "libcurl text"},
        {"file write denied", writeFailed(EACCES), 20303, "libcurl text"},
        {"certificate", ended(CURLE_PEER_FAILED_VERIFICATION), 20310, "libcurl text"},
        {"handshake", ended(CURLE_SSL_CONNECT_ERROR), 20310, "libcurl text"},
        {"anything else", ended(CURLE_BAD_CONTENT_ENCODING), 25053, "libcurl text"},
    };
    for (const Case& c : cases) {
        const auto failure = skv::failureOf(c.end);
        // A success must give no failure at all, so there is nothing further to compare.
        if (c.number == 0) {
            EXPECT_FALSE(failure.has_value()) << c.name;
            continue;
        }
        // Ends the test when empty, because the next lines dereference the optional; the rows
        // after it are then not run.
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->number(), c.number) << c.name;
        EXPECT_EQ(failure->description(), c.description) << c.name;
    }
}

}  // namespace
