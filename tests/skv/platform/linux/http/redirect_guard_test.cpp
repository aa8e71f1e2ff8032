// Redirections from elsewhere to this computer are refused: the rule on host
// texts and connection addresses, and end to end against real servers, one
// of them on an address of this machine that is not loopback.

#include "skv/platform/linux/http/redirect_guard.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "local_servers.h"
#include "skv/core/message_log.h"
#include "skv/platform/common/http/host_text_cases.h"
#include "skv/platform/linux/http/curl_http_component.h"
#include "skv/retrieval/httpget.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

using skv::HostKind;

// The table pairs a host text with the kind it must be given; the text is streamed into the
// failure so that a bad row can be told from the others.
TEST(RedirectGuard, HostTexts) {
    for (const skvtest::HostTextCase& c : skvtest::kHostTextCases)
        EXPECT_EQ(skv::hostKind(c.host), c.kind) << c.host;
}

// Only the family and the address are filled in and the port stays zero. The text must be a
// well-formed dotted IPv4 address, because the result of the conversion is not looked at.
sockaddr_in v4(const char* address) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// Reports to the guard that a connection to this address was made; a value in the answer means
// refusal. This is more than a question: the guard remembers where the connection went, so the
// order of these calls is part of each scenario below.
bool refusedConnection(skv::RedirectGuard& guard, const char* address) {
    const sockaddr_in a = v4(address);
    return guard.connection(skv::isThisComputer(reinterpret_cast<const sockaddr*>(&a), sizeof a))
        .has_value();
}

TEST(RedirectGuard, FromElsewhereToThisComputerIsRefused) {
    skv::RedirectGuard guard;
    // The user's own local address, and its redirections within this computer.
    guard.start("127.0.0.1");
    // A connection to this computer is no offence while the way began here and has not left.
    EXPECT_FALSE(refusedConnection(guard, "127.0.0.1"));
    EXPECT_FALSE(guard.redirect("localhost", "http://localhost:9/x"));
    EXPECT_FALSE(refusedConnection(guard, "127.0.0.1"));
    // Once the way has left this computer, back to it is refused.
    EXPECT_FALSE(guard.redirect("192.0.2.7", "http://192.0.2.7/x"));
    const auto back = guard.redirect("127.0.0.1", "http://127.0.0.1:8080/admin");
    ASSERT_TRUE(back.has_value());
    EXPECT_NE(back->find("http://127.0.0.1:8080/admin"), std::string::npos) << *back;

    // A name: its address decides, for the user's host and for a redirection.
    guard.start("pictures.example");
    // The name tells nothing, so this connection is what places the first host elsewhere. The
    // redirection to another name then passes, and the refusal comes only when that name turns out
    // to connect to 127.0.0.1.
    EXPECT_FALSE(refusedConnection(guard, "192.0.2.7"));
    EXPECT_FALSE(guard.redirect("rebound.example", "http://rebound.example/"));
    EXPECT_TRUE(refusedConnection(guard, "127.0.0.1"));
    guard.start("pictures.example");
    EXPECT_FALSE(refusedConnection(guard, "127.0.0.1"));  // typed by the user
    EXPECT_FALSE(guard.redirect("other.example", "http://other.example/"));
    EXPECT_FALSE(refusedConnection(guard, "127.0.0.2"));
    // A name never seen connecting (through a proxy) counts as elsewhere.
    guard.start("pictures.example");
    EXPECT_TRUE(guard.redirect("0.0.0.0", "http://0.0.0.0/").has_value());
    // Between hosts elsewhere nothing is refused.
    guard.start("192.0.2.7");
    EXPECT_FALSE(guard.redirect("198.51.100.1", "http://198.51.100.1/"));
    EXPECT_FALSE(refusedConnection(guard, "198.51.100.1"));
}

// An IPv4 address of this machine that is not loopback, or empty.
std::string ownOtherAddress() {
    ifaddrs* list = nullptr;
    // The list is allocated only on success, so this early return has nothing to free.
    if (getifaddrs(&list) != 0)
        return {};
    std::string found;
    for (ifaddrs* i = list; i != nullptr && found.empty(); i = i->ifa_next) {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        // Loopback is passed over by the same rule that the guard test uses, so an address
        // returned here is one the rule places elsewhere.
        if (skv::isThisComputer(i->ifa_addr, sizeof(sockaddr_in)))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                  sizeof text);
        found = text;
    }
    // The text has been copied into the string by now, so nothing returned points into the freed
    // list.
    freeifaddrs(list);
    return found;
}

// This machine's name when it resolves to a loopback address, or empty.
std::string loopbackName() {
    char name[256] = {};
    // A name that fills the buffer may come back without a terminator; offering one byte less
    // keeps the final zero in place. The plain name localhost is left out because the caller tests
    // it anyway.
    if (gethostname(name, sizeof name - 1) != 0 || std::string(name) == "localhost")
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    const bool loopback = skv::isThisComputer(found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    return loopback ? name : "";
}

// Downloads with the real curl component, while clock, pump and dialogs are test doubles. A test
// calls get and then looks at the status and message in ctx, the captured stderr in err and the
// file at locfile. The members are declared in the order they need each other: fetch comes last
// because it is built from the ones above.
class RedirectFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.appPath = dir.str();
        std::filesystem::create_directory(dir.path() / "temp");
        locfile = (dir.path() / "temp.gif").string();
    }
    void get(const std::string& url) {
        // One test calls this several times on the same context. Without the reset, the message of
        // an earlier target could satisfy the checks of the next one.
        ctx.retrieveStatus = skv::RetrieveStatus::None;
        ctx.retrieveMessage.clear();
        testing::internal::CaptureStderr();
        fetch.httpget(url, locfile);
        err = testing::internal::GetCapturedStderr();
    }
    static std::string via(const skvtest::HttpTestServer& from, const std::string& target) {
        std::string encoded;
        for (const unsigned char c : target) {
            static const char kHex[] = "0123456789ABCDEF";
            // The character is unsigned, as isalnum and the table index require. A slash is 0x2F:
            // the high half picks '2' and the low half 'F'.
            encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                       : std::string{'%', kHex[c >> 4], kHex[c & 15]};
        }
        return from.url("/redirect-to-url/" + encoded);
    }

    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    skvtest::CountingPump pump{&clock};
    skvtest::ScriptedDialogs dialogs;
    skv::MessageLog log{ctx, clock, {}};
    skv::CurlHttpComponent http{pump};
    std::string locfile;
    std::string err;
    skv::HttpGet fetch{ctx, skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr,
                                              [](const std::string&) {}}};
};

TEST_F(RedirectFetch, FromAnotherAddressToThisComputerIsRefused) {
    const std::string other = ownOtherAddress();
    if (other.empty())
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
    // The first server listens on the non-loopback address and so plays the host elsewhere, though
    // both servers run on this machine.
    skvtest::HttpTestServer remote({}, {}, other);
    skvtest::HttpTestServer local;
    const std::string port = std::to_string(local.port());
    std::vector<std::string> targets = {"http://127.0.0.1:" + port + "/ok",
                                        "http://0.0.0.0:" + port + "/ok",
                                        "http://localhost:" + port + "/ok"};
    if (const std::string name = loopbackName(); !name.empty())
        targets.push_back("http://" + name + ":" + port + "/ok");  // decided by its address
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        get(via(remote, target));
        // A refusal has to show in the status, in the message for the user and on stderr, where
        // the full target is named.
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "HTTPERROR");
        EXPECT_NE(ctx.retrieveMessage.find("redirected the download to an address of this "
                                           "computer"),
                  std::string::npos)
            << ctx.retrieveMessage;
        EXPECT_NE(err.find(target + ", an address of this computer; the redirection was refused"),
                  std::string::npos)
            << err;
        // The file may have been created before the refusal, but nothing of the local server's
        // answer may be in it.
        EXPECT_FALSE(std::filesystem::exists(locfile) && !skvtest::readFile(locfile).empty());
    }
    // Within the other address the redirection is followed.
    get(remote.url("/redirect"));
    // This is the counter-check: redirections from that server work as such, so the failures above
    // come from where they led.
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK") << ctx.retrieveMessage;
}

TEST_F(RedirectFetch, TheUsersOwnLocalAddressMayRedirectWithinThisComputer) {
    skvtest::HttpTestServer first;
    // The second server has a port of its own, so the redirection changes both the host text and
    // the port and still stays on this computer.
    skvtest::HttpTestServer second;
    get(via(first, "http://localhost:" + std::to_string(second.port()) + "/ok"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK") << ctx.retrieveMessage;
    EXPECT_FALSE(skvtest::readFile(locfile).empty());
}

}  // namespace
