// WinHTTP's and Windows Sockets' error numbers as the fetch's failure
// numbers, the ones the libcurl adapter gives for the same events.

#include "skv/platform/windows/http/winhttp_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(WinHttpFailure, MapsErrorNumbersOntoFailureNumbers) {
    const struct {
        unsigned long error;
        bool bodyStarted;
        std::int32_t number;
    } cases[] = {
        {12002, false, 25061},                         // time-out: 10060
        {12007, false, 26002},                         // name not resolved: 11001
        {12029, false, 25062},                         // cannot connect: 10061
        {12030, false, 25055},                         // connection broken before the answer: 10054
        {12030, true, 20302},                          // ... while the body came: interrupted
        {12152, false, 20311},                         // not an HTTP answer
        {12005, false, 20312},                         // not a valid URL
        {12006, false, 20154},                         // scheme
        {12175, false, 20310},                         // TLS
        {12045, false, 20310},                         // unknown certificate authority
        {12157, false, 20310}, {10054, false, 25055},  // Windows Sockets numbers move up by 15001
        {10054, true, 20302},  {10065, false, 25066},
        {8, false, 25056},     {12345, false, 25053},  // anything else
    };
    for (const auto& c : cases) {
        const rt::RuntimeError e = skv::winHttpFailure(c.error, c.bodyStarted, "detail");
        EXPECT_EQ(e.number(), c.number)
            << c.error << (c.bodyStarted ? " after the body began" : "");
        EXPECT_EQ(e.description(), "detail");
    }
}

}  // namespace
