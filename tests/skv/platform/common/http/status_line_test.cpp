#include "skv/platform/common/http/status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string line;
    long status;
    std::string reason;
};

TEST(StatusLine, ReadsTheCodeAndMakesTheReasonPlainText) {
    const std::string longReason(300, 'x');
    // 199 ASCII bytes, then a two-byte character that would cross the bound.
    const std::string cutInCharacter = std::string(199, 'y') + "\xC3\xA9" + "zz";
    const Case cases[] = {
        {"usual", "HTTP/1.1 404 Not Found", 404, "Not Found"},
        {"line end still there", "HTTP/1.1 200 OK\r\n", 200, "OK"},
        {"no reason", "HTTP/1.1 503", 503, ""},
        {"blank reason", "HTTP/1.1 503 ", 503, ""},
        {"HTTP/2", "HTTP/2 500 ", 500, ""},
        {"control characters", std::string("HTTP/1.1 500 Bad\x1b[2J\0Thing", 26), 500,
         "Bad [2J Thing"},
        {"long reason cut", "HTTP/1.1 500 " + longReason, 500, std::string(200, 'x')},
        {"cut before a split character", "HTTP/1.1 500 " + cutInCharacter, 500,
         std::string(199, 'y')},
        {"four digits", "HTTP/1.1 4040 Nope", 0, ""},
        {"huge number", "HTTP/1.1 99999999999999999999999 Big", 0, ""},
        {"negative", "HTTP/1.1 -200 OK", 0, ""},
        {"letters", "HTTP/1.1 abc", 0, ""},
        {"two digits", "HTTP/1.1 20", 0, ""},
        {"leading zero", "HTTP/1.1 040 Odd", 0, ""},
        {"no code", "HTTP/1.1", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const skv::StatusLine parsed = skv::parseStatusLine(c.line);
        EXPECT_EQ(parsed.status, c.status);
        EXPECT_EQ(parsed.reason, c.reason);
    }
}

}  // namespace
