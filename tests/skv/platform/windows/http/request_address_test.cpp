// Addresses taken apart for WinHTTP: the failures the fetch expects before
// any connection, the host and port, the path, credentials; Location values
// read against the address they came from.

#include "skv/platform/windows/http/request_address.h"

#include <gtest/gtest.h>

#include "runtime/runtime_error.h"

namespace {

TEST(RequestAddress, PartsOfValidAddresses) {
    const struct {
        const char* address;
        bool secure;
        const char* connectHost;
        int port;
        const char* hostAndPort;
        const char* path;
    } cases[] = {
        {"http://example.org/sat/day.gif", false, "example.org", 80, "example.org", "/sat/day.gif"},
        {"HTTPS://Example.org:8443/a?b=1#top", true, "Example.org", 8443, "Example.org:8443",
         "/a?b=1"},
        {"http://127.0.0.1:8765", false, "127.0.0.1", 8765, "127.0.0.1:8765", "/"},
        {"http://[::1]:81/x", false, "::1", 81, "[::1]:81", "/x"},
        {"http://h?q", false, "h", 80, "h", "/?q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const skv::RequestAddress a = skv::parseRequestAddress(c.address);
        EXPECT_EQ(a.secure, c.secure);
        EXPECT_EQ(a.connectHost(), c.connectHost);
        EXPECT_EQ(a.portNumber, c.port);
        EXPECT_EQ(a.hostAndPort(), c.hostAndPort);
        EXPECT_EQ(a.pathAndQuery, c.path);
        EXPECT_FALSE(a.hasCredentials);
    }
    const skv::RequestAddress withCredentials =
        skv::parseRequestAddress("http://ann:s%40cret@127.0.0.1:1/x");
    EXPECT_TRUE(withCredentials.hasCredentials);
    EXPECT_EQ(withCredentials.user, "ann");
    EXPECT_EQ(withCredentials.password, "s@cret");
    EXPECT_EQ(withCredentials.hostAndPort(), "127.0.0.1:1");
}

TEST(RequestAddress, RefusedAddressesGiveTheFetchsNumbers) {
    const struct {
        const char* address;
        std::int32_t number;
    } cases[] = {
        {"ftp://127.0.0.1/x", 20154},
        {"127.0.0.1:80/x", 20154},
        {"http:///x", 20153},
        {"http://", 20153},
        {"http://127.0.0.1/sat image.gif", 20312},
        {"http://127.0.0.1/sat.gif\r\nX-Injected: 1", 20312},
        {"http://127.0.0.1:70000/sat.gif", 20312},
        {"http://bob:s3cret#PW@127.0.0.1:1/sat.gif", 20312},
        {"http://[::1/x", 20312},
    };
    for (const auto& c : cases) {
        try {
            skv::parseRequestAddress(c.address);
            ADD_FAILURE() << c.address << " was accepted";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.address;
        }
    }
}

TEST(RequestAddress, HostOfAnyAddress) {
    EXPECT_EQ(skv::hostOfAddress("http://127.0.0.1:8080/x", true), "127.0.0.1:8080");
    EXPECT_EQ(skv::hostOfAddress("http://127.0.0.1:8080/x", false), "127.0.0.1");
    EXPECT_EQ(skv::hostOfAddress("ftp://files.example/x", true), "files.example");
    EXPECT_EQ(skv::hostOfAddress("http://u:p@[::1]:9/", true), "[::1]:9");
    EXPECT_EQ(skv::hostOfAddress("no address", true), "");
}

TEST(RequestAddress, LocationsReadAgainstTheirAddress) {
    const std::string base = "http://a.example:81/dir/page.gif?x=1";
    const struct {
        const char* location;
        const char* target;
    } cases[] = {
        {"http://b.example/y", "http://b.example/y"},
        {"HTTPS://b.example", "HTTPS://b.example"},
        {"//c.example/z", "http://c.example/z"},
        {"/ok", "http://a.example:81/ok"},
        {"other.gif", "http://a.example:81/dir/other.gif"},
        {"?y=2", "http://a.example:81/dir/page.gif?y=2"},
        {"ftp://files.example/f", "ftp://files.example/f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skv::resolveLocation(base, c.location), c.target) << c.location;
}

}  // namespace
