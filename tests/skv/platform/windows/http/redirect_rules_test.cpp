// The redirection rules on this system: host texts and the addresses
// WinHTTP reports for its connections.

#include <gtest/gtest.h>

#include "skv/platform/common/http/host_text_cases.h"
#include "skv/platform/common/http/redirect_guard.h"

namespace {

TEST(RedirectRules, HostTexts) {
    for (const skvtest::HostTextCase& c : skvtest::kHostTextCases)
        EXPECT_EQ(skv::hostKind(c.host), c.kind) << c.host;
}

TEST(RedirectRules, ConnectionAddressesAsText) {
    const struct {
        const char* address;
        bool here;
    } cases[] = {
        {"127.0.0.1", true},  {"127.255.0.9", true},      {"0.0.0.0", true},    {"::1", true},
        {"::", true},         {"::ffff:127.0.0.1", true}, {"192.0.2.2", false}, {"fd00::2", false},
        {"fe80::1%3", false}, {"not an address", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skv::isThisComputerAddress(c.address), c.here) << c.address;
}

TEST(RedirectRules, FromElsewhereToThisComputerIsRefused) {
    skv::RedirectGuard guard;
    guard.start("pictures.example");
    EXPECT_FALSE(guard.connection(false));
    EXPECT_FALSE(guard.redirect("rebound.example", "http://rebound.example/"));
    const auto refused = guard.connection(true);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused,
              "the server redirected the download to http://rebound.example/, an address of this "
              "computer; the redirection was refused");
    // The user's own local address may go on within this computer.
    guard.start("localhost");
    EXPECT_FALSE(guard.connection(true));
    EXPECT_FALSE(guard.redirect("127.0.0.1", "http://127.0.0.1:9/"));
    EXPECT_FALSE(guard.connection(true));
}

}  // namespace
