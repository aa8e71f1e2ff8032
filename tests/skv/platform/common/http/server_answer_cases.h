#pragma once
// What one fetch leaves for each answer of tests/servers/http_test_server.py
// (status word, message, the local file), the same for every system's HTTP
// component.

#include <cstdio>
#include <string>
#include <vector>

namespace skvtest {

// The body the test server sends for /ok and friends.
inline std::string testServerBody() {
    std::string body;
    char line[64];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(line, sizeof line, "skyvane test body line %05d\n", i);
        body += line;
    }
    return body;
}

struct ServerAnswerCase {
    const char* path;
    std::string status;
    std::string message;  // "" for the outcomes that leave it alone
    std::string file;     // what the local file holds afterwards
};

// `body` is testServerBody(). HTTPERROR and WINSOCKERROR messages are
// followed by the address suffix.
inline std::vector<ServerAnswerCase> serverAnswerCases(const std::string& body) {
    return {
        {"/ok", "OK", "", body},
        {"/nolength", "OK", "", body},
        {"/redirect", "OK", "", body},
        {"/status/404", "SERVERERROR", "Server File Not Found.", ""},
        {"/status/500", "SERVERERROR", "Internal Server Error.", ""},
        {"/status/503", "SERVERERROR", "Server Unavailable.  Try again later.", ""},
        {"/status/402", "SERVERERROR", "Server returned 402 Payment Required", ""},
        {"/auth", "SERVERERROR",
         "Unauthorized action.  Invalid userid or expired password or possible proxy server "
         "authentication problems.  Please check these SETUP items and retry.",
         ""},
        {"/redirect-loop", "SERVERERROR", "Moved Temporarily.", ""},
        {"/cut", "HTTPERROR", "HTTP error: Operation interrupted", body.substr(0, 50000)},
        {"/reset", "WINSOCKERROR", "WINSOCK error: 10054. Connection reset by peer", ""},
    };
}

}  // namespace skvtest
