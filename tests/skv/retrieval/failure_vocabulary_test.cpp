#include "skv/retrieval/failure_vocabulary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using skv::failuremessage;
using skv::serverstatusmessage;
using skv::socketerrortext;

const std::string kAddress = "http://sat.example/pic.gif";
const std::string kSuffix =
    " (occurred in kelengineform/general/httpget while accessing http://sat.example/pic.gif)";

struct StatusCase {
    std::string description;
    std::string message;
};

TEST(ServerStatusMessage, EveryStatusOfTheTableAndTheFallThrough) {
    const StatusCase cases[] = {
        {"301 Moved Permanently", "Moved Permanently."},
        {"302 Found", "Moved Temporarily."},
        {"303 See Other", "Other."},
        {"304 Not Modified", "Not changed."},
        {"400 Bad Request", "Bad request.'Error in the request, please correct it."},
        {"401 Unauthorized",
         "Unauthorized action.  Invalid userid or expired password or possible proxy server "
         "authentication problems.  Please check these SETUP items and retry."},
        {"403 Forbidden", "The Server is refusing to process the request."},
        {"404 Not Found", "Server File Not Found."},
        {"404", "Server File Not Found."},
        {"500 Internal Server Error", "Internal Server Error."},
        {"501 Not Implemented", "Not Implemented."},
        {"503 Service Unavailable", "Server Unavailable.  Try again later."},
        // Not in the table: the whole description follows.
        {"402 Payment Required", "Server returned 402 Payment Required"},
        {"502 Bad Gateway", "Server returned 502 Bad Gateway"},
        {"407 Proxy Authentication Required", "Server returned 407 Proxy Authentication Required"},
        // Shorter than a status code: never matches.
        {"40", "Server returned 40"},
        {"", "Server returned "},
        // Only the first three characters count, exactly.
        {" 404 Not Found", "Server returned  404 Not Found"},
        {"4040", "Server File Not Found."},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(serverstatusmessage(c.description), c.message) << c.description;
    }
}

struct SocketCase {
    std::int32_t number;
    std::string text;
};

TEST(SocketErrorText, TableEntriesAndGaps) {
    const SocketCase cases[] = {
        {25005, "Interrupted system call"},
        {25010, "Bad file number"},
        {25036,
         "Operation would block. Check also the DataToSend property of the control (if any)"},
        {25048, "Address family not supported by protocol family"},
        {25050, "Can't assign requested address"},
        {25053, "Net dropped connection or reset"},
        {25055, "Connection reset by peer"},
        {25060, "Too many references, can't splice"},
        {25061, "Connection timed out"},
        {25062, "Connection refused"},
        {25067, "Directory Not Empty"},
        {25070, "Disc Quota Exceeded"},
        {25072, "Too many levels of remote in path"},
        {25092, "Network subsystem is unavailable"},
        {25093, "WINSOCK DLL Version out of range"},
        {25094, "Winsock not loaded yet"},
        {26002, "Host not found"},
        {26003, "Non-authoritative 'Host not found' (try again or check DNS setup)"},
        {26004, "Non-recoverable errors: FORMERR, REFUSED, NOTIMP"},
        {26005, "Valid name, no data record (check DNS setup)"},
        // Gaps inside the ranges and numbers outside them.
        {25004, ""},
        {25006, ""},
        {25011, ""},
        {25024, ""},
        {25073, ""},
        {25091, ""},
        {25095, ""},
        {26001, ""},
        {26006, ""},
        {20152, ""},
        {0, ""},
        {-10000, ""},
    };
    for (const SocketCase& c : cases) {
        EXPECT_EQ(socketerrortext(c.number), c.text) << c.number;
    }
}

TEST(SocketErrorText, HasExactlyFiftyEntries) {
    int entries = 0;
    for (std::int32_t n = 20000; n <= 27000; ++n) {
        if (!socketerrortext(n).empty())
            ++entries;
    }
    EXPECT_EQ(entries, 50);
}

struct FailureCase {
    std::int32_t number;
    std::string status;
    std::string text;  // without the address suffix
};

TEST(FailureMessage, StatusWordAndTextOfEveryKind) {
    const FailureCase cases[] = {
        {20153, "HTTPERROR", "HTTP error: No server specified in URL"},
        {20154, "HTTPERROR", "HTTP error: Specified URLScheme is invalid"},
        {20302, "HTTPERROR", "HTTP error: Operation interrupted"},
        {20303, "HTTPERROR", "HTTP error: Can't open attached file"},
        {20310, "HTTPERROR",
         "HTTP error: Secure connection failed; the server's certificate could not be verified "
         "or the TLS handshake was refused"},
        {20311, "HTTPERROR", "HTTP error: The server's answer is not HTTP"},
        {20312, "HTTPERROR",
         "HTTP error: The address is not a valid URL (look for blanks, or a port above 65535)"},
        {20313, "HTTPERROR",
         "HTTP error: The file is larger than the download limit; the download was stopped and "
         "the partial file removed"},
        {20314, "HTTPERROR",
         "HTTP error: No room left to store the downloaded file (disk full or file size limit "
         "reached)"},
        {20315, "HTTPERROR",
         "HTTP error: The server redirected the download to an address of this computer "
         "(loopback or unspecified); the redirection was refused"},
        {25061, "WINSOCKERROR",
         "Connection timed out (10060).  Internet service down, slow internet response or "
         "possible invalid Proxy Server Information.  Try again later or correct proxy server "
         "information and try again."},
        {26002, "WINSOCKERROR",
         "Host not found (11001).  Possible invalid Proxy Server Information.  Correct proxy "
         "server information and try again."},
        {25060, "WINSOCKERROR", "WINSOCK error: 10059. Too many references, can't splice"},
        {25062, "WINSOCKERROR", "WINSOCK error: 10061. Connection refused"},
        {25055, "WINSOCKERROR", "WINSOCK error: 10054. Connection reset by peer"},
        {26003, "WINSOCKERROR",
         "WINSOCK error: 11002. Non-authoritative 'Host not found' (try again or check DNS "
         "setup)"},
        // No table text: nothing after ". ", so the suffix makes two blanks.
        {25000, "WINSOCKERROR", "WINSOCK error: 9999. "},
        {20155, "WINSOCKERROR", "WINSOCK error: 5154. "},
        {20152, "WINSOCKERROR", "WINSOCK error: 5151. "},
        {0, "WINSOCKERROR", "WINSOCK error: -15001. "},
    };
    for (const FailureCase& c : cases) {
        const skv::FailureText f = failuremessage(c.number, kAddress);
        EXPECT_EQ(skv::retrieveStatusWord(f.status), c.status) << c.number;
        EXPECT_EQ(f.message, c.text + kSuffix) << c.number;
    }
}

TEST(FailureMessage, UnknownNumberGivesTwoBlanksBeforeTheSuffix) {
    EXPECT_EQ(
        failuremessage(25000, "A").message,
        "WINSOCK error: 9999.  (occurred in kelengineform/general/httpget while accessing A)");
}

TEST(FailureMessage, ExtremeNumbersDoNotOverflow) {
    EXPECT_EQ(failuremessage(INT32_MIN, "A").message.substr(0, 27), "WINSOCK error: -2147498649.");
}

}  // namespace
