// The fetch over the real WinHTTP component, under Wine, against the local
// HTTP test server and tinyproxy that with_http_peers.py starts for the
// program (their ports come in the environment).

#include "skv/platform/windows/http/winhttp_component.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "skv/core/message_log.h"
#include "skv/platform/common/http/server_answer_cases.h"
#include "skv/retrieval/httpget.h"
#include "support/captured_diagnostics.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

const std::string kUnauthorized =
    "Unauthorized action.  Invalid userid or expired password or possible proxy server "
    "authentication problems.  Please check these SETUP items and retry.";
const std::string kTooLarge =
    "HTTP error: The file is larger than the download limit; the download was stopped and the "
    "partial file removed";
const std::string kTimedOut =
    "Connection timed out (10060).  Internet service down, slow internet response or possible "
    "invalid Proxy Server Information.  Try again later or correct proxy server information and "
    "try again.";

std::string suffix(const std::string& address) {
    return " (occurred in kelengineform/general/httpget while accessing " + address + ")";
}

std::string percentEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        encoded += plain ? std::string(1, static_cast<char>(c))
                         : std::string{'%', kHex[c >> 4], kHex[c & 15]};
    }
    return encoded;
}

class WinHttpFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        port = env("SKYVANE_TEST_HTTP_PORT");
        ASSERT_FALSE(port.empty()) << "run through with_http_peers.py: no test server port";
        ctx.appPath = dir.str();
        std::filesystem::create_directory(dir.path() / "temp");
        ctx.expectedSize = 1000000000;
        locfile = (dir.path() / "temp.gif").string();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + port + path; }

    void get(const std::string& address) {
        ctx.retrieveStatus = skv::RetrieveStatus::None;
        ctx.retrieveMessage.clear();
        fetch.httpget(address, locfile);
    }
    std::string status() const { return std::string(skv::retrieveStatusWord(ctx.retrieveStatus)); }
    std::string written() const { return skvtest::readFile(locfile); }

    void useProxy(const std::string& proxyPort, std::string user = {}, std::string password = {},
                  rt::Int16 tunnel = 0) {
        // Wine writes a relative request line for a proxy named by its
        // address: the tests name it "localhost".
        ctx.ProxySettings.proxyAddress = "localhost";
        ctx.ProxySettings.proxyPort = static_cast<rt::Int16>(std::stoi(proxyPort));
        ctx.ProxySettings.proxyUser = std::move(user);
        ctx.ProxySettings.proxyPassword = std::move(password);
        ctx.ProxySettings.proxyTunnel = tunnel;
    }

    std::string port;
    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    skvtest::CountingPump pump{&clock};
    skvtest::ScriptedDialogs dialogs;
    skv::MessageLog log{ctx, clock, {}};
    skv::WinHttpComponent http{pump};
    std::vector<std::string> captions;
    std::string locfile;
    skv::HttpGet fetch{ctx,
                       skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr,
                                         [this](const std::string& c) { captions.push_back(c); }}};
};

TEST_F(WinHttpFetch, AnswersOfTheServer) {
    for (const skvtest::ServerAnswerCase& c :
         skvtest::serverAnswerCases(skvtest::testServerBody())) {
        SCOPED_TRACE(c.path);
        get(url(c.path));
        EXPECT_EQ(status(), c.status);
        const bool hasSuffix = c.status == "HTTPERROR" || c.status == "WINSOCKERROR";
        EXPECT_EQ(ctx.retrieveMessage,
                  c.message.empty() ? "" : c.message + (hasSuffix ? suffix(url(c.path)) : ""));
        EXPECT_EQ(written(), c.file);
    }
}

TEST_F(WinHttpFetch, ContentLengthAndProgressReachTheEvents) {
    get(url("/ok"));
    ASSERT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(ctx.expectedSize, 58000);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "(transferred 58000 of 58000 bytes at 0 bytes per second)");
    // The window thread's messages were handled while the transfer ran.
    EXPECT_GT(pump.processed, 0);
}

TEST_F(WinHttpFetch, TheHostLineIsTheServersOwnAndOnlyOne) {
    get(url("/headers"));
    ASSERT_EQ(status(), "OK") << ctx.retrieveMessage;
    const std::string received = written();
    EXPECT_NE(received.find("Host: 127.0.0.1:" + port + "\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.find("Host:"), received.rfind("Host:")) << received;
    EXPECT_NE(received.find("User-Agent: Skyvane/1.0\r\n"), std::string::npos) << received;
}

TEST_F(WinHttpFetch, ServerCredentials) {
    struct Case {
        std::string user, password, status;
    };
    const Case cases[] = {
        {"ann", "secret", "OK"}, {"ann", "wrong", "SERVERERROR"}, {"", "", "SERVERERROR"}};
    for (const Case& c : cases) {
        ctx.UrlSettings.duid = c.user;
        ctx.UrlSettings.dpw = c.password;
        get(url("/auth"));
        EXPECT_EQ(status(), c.status) << c.user << "/" << c.password;
        EXPECT_EQ(ctx.retrieveMessage, c.status == "OK" ? "" : kUnauthorized);
        EXPECT_EQ(written(), c.status == "OK" ? skvtest::testServerBody() : "");
    }
    http.setUser("ann");
    http.setPassword("secret");
    EXPECT_EQ(http.authorization(), "Basic YW5uOnNlY3JldA==");
}

TEST_F(WinHttpFetch, CredentialsInTheAddressWorkAndNeverShow) {
    get("http://ann:secret@127.0.0.1:" + port + "/auth");
    EXPECT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(written(), skvtest::testServerBody());
}

TEST_F(WinHttpFetch, FailuresBeforeAnyAnswer) {
    const std::string missingFolder = (dir.path() / "no" / "such" / "temp.gif").string();
    struct Case {
        std::string url;
        std::string file;
        std::string status;
        std::string text;
    };
    const Case cases[] = {
        // Port 1 on this machine: nothing listens there.
        {"http://127.0.0.1:1/x.gif", locfile, "WINSOCKERROR",
         "WINSOCK error: 10061. Connection refused"},
        {"http://nothing-here.invalid/x.gif", locfile, "WINSOCKERROR",
         "Host not found (11001).  Possible invalid Proxy Server Information.  Correct proxy "
         "server information and try again."},
        {"ftp://127.0.0.1:" + port + "/ok", locfile, "HTTPERROR",
         "HTTP error: Specified URLScheme is invalid"},
        {"127.0.0.1:" + port + "/ok", locfile, "HTTPERROR",
         "HTTP error: Specified URLScheme is invalid"},
        {"http:///ok", locfile, "HTTPERROR", "HTTP error: No server specified in URL"},
        {url("/ok"), missingFolder, "HTTPERROR", "HTTP error: Can't open attached file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ctx.retrieveStatus = skv::RetrieveStatus::None;
        fetch.httpget(c.url, c.file);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(ctx.retrieveMessage, c.text + suffix(c.url));
    }
}

// The bounds of a transfer against servers that send slowly, without end
// or too much.
TEST_F(WinHttpFetch, TransferBounds) {
    struct Case {
        const char* path;
        long maxSeconds;
        std::int64_t maxBodyBytes;
        std::string status;
        std::string message;  // before the suffix
    };
    const Case cases[] = {
        // Nothing arrives for longer than the stall bound.
        {"/stall", 300, 1024 * 1024, "WINSOCKERROR", kTimedOut},
        // Two bytes a second never stall, but the whole transfer is bounded.
        {"/drip", 3, 1024 * 1024, "WINSOCKERROR", kTimedOut},
        // Cut once it grows past the limit.
        {"/endless", 30, 1024 * 1024, "HTTPERROR", kTooLarge},
        // Refused by its Content-Length before any of it is read.
        {"/big/524288000", 30, 1024 * 1024, "HTTPERROR", kTooLarge},
    };
    http.setStallSeconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        skv::TransferLimits limits;
        limits.maxSeconds = c.maxSeconds;
        limits.maxBodyBytes = c.maxBodyBytes;
        http.setLimits(limits);
        skvtest::CapturedDiagnostics diagnostics;
        const int pumpedBefore = pump.processed;
        get(url(c.path));
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(ctx.retrieveMessage, c.message + suffix(url(c.path)));
        if (c.message == kTooLarge) {
            // The partial file is removed, and stderr says why.
            EXPECT_FALSE(std::filesystem::exists(locfile));
            EXPECT_NE(diagnostics.text().find("than the limit of 1048576 bytes; it was stopped"),
                      std::string::npos)
                << diagnostics.text();
        } else {
            // What arrived before the bound stays for the check (less than the
            // 426 bytes the slow answer announces).
            EXPECT_LT(written().size(), 426U);
            // The wait kept the window thread's messages flowing.
            EXPECT_GT(pump.processed - pumpedBefore, 5);
        }
    }
}

TEST_F(WinHttpFetch, RedirectionFromElsewhereToThisComputerIsRefused) {
    const std::string other = env("SKYVANE_TEST_OTHER_HOST");
    if (other.empty())
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
    const std::string remote = "http://" + other + ":" + env("SKYVANE_TEST_OTHER_PORT");
    for (const std::string& target :
         {"http://127.0.0.1:" + port + "/ok", "http://0.0.0.0:" + port + "/ok",
          "http://localhost:" + port + "/ok"}) {
        SCOPED_TRACE(target);
        skvtest::CapturedDiagnostics diagnostics;
        get(remote + "/redirect-to-url/" + percentEncoded(target));
        EXPECT_EQ(status(), "HTTPERROR");
        EXPECT_NE(
            ctx.retrieveMessage.find("redirected the download to an address of this computer"),
            std::string::npos)
            << ctx.retrieveMessage;
        EXPECT_NE(diagnostics.text().find(
                      target + ", an address of this computer; the redirection was refused"),
                  std::string::npos)
            << diagnostics.text();
        EXPECT_EQ(written(), "");
    }
    // Within the other address the redirection is followed.
    get(remote + "/redirect");
    EXPECT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(written(), skvtest::testServerBody());
}

TEST_F(WinHttpFetch, TheUsersOwnLocalAddressMayRedirectWithinThisComputer) {
    get(url("/redirect-to-url/" + percentEncoded("http://localhost:" + port + "/ok")));
    EXPECT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(written(), skvtest::testServerBody());
}

TEST_F(WinHttpFetch, ManualProxyCarriesTheRequest) {
    useProxy(env("SKYVANE_TEST_PROXY_PORT"));
    get(url("/headers"));
    ASSERT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_NE(written().find("Via: 1.1 tinyproxy"), std::string::npos) << written();
    EXPECT_EQ(written().find("Host:"), written().rfind("Host:")) << written();
}

TEST_F(WinHttpFetch, ProxyCredentials) {
    struct Case {
        std::string password;
        std::string status;
        std::string message;
    };
    const Case cases[] = {
        {"proxypw", "OK", ""},
        // tinyproxy answers wrong credentials with 401, missing ones with 407.
        {"wrong", "SERVERERROR", kUnauthorized},
        {"", "SERVERERROR", "Server returned 407 Proxy Authentication Required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        useProxy(env("SKYVANE_TEST_AUTH_PROXY_PORT"), "ann", c.password);
        get(url("/headers"));
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(ctx.retrieveMessage, c.message);
        if (c.status == "OK") {
            // Answered again with the credentials after the proxy's challenge.
            EXPECT_NE(written().find(" tinyproxy (tinyproxy/"), std::string::npos) << written();
            // The proxy's credentials never reach the picture server.
            EXPECT_EQ(written().find("Proxy-Authorization"), std::string::npos) << written();
        } else {
            EXPECT_EQ(written(), "");
        }
    }
}

TEST_F(WinHttpFetch, TunnelModeOpensASecureAddressWithConnect) {
    useProxy(env("SKYVANE_TEST_PROXY_PORT"), "", "", -1);
    get("https://127.0.0.1:" + port + "/ok");
    // The test server speaks plain HTTP, so no TLS session comes about; what
    // counts is the way there.
    EXPECT_NE(status(), "OK");
    std::ifstream in(env("SKYVANE_TEST_PROXY_LOG"), std::ios::binary);
    const std::string proxyLog{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    EXPECT_NE(proxyLog.find("CONNECT 127.0.0.1:" + port), std::string::npos) << proxyLog;
}

TEST_F(WinHttpFetch, AutomaticModeWithoutAnyProxyConfiguredGoesDirect) {
    ctx.ProxySettings.proxyAuto = -1;
    get(url("/headers"));
    ASSERT_EQ(status(), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(written().find("Via:"), std::string::npos) << written();
}

// The window thread's message loop: once the body has begun to arrive, the
// user opens a dialog, whose own loop keeps the thread until the whole body
// is on disk (or a bound passes).
class DialogPump : public skv::EventPump {
  public:
    std::function<std::uintmax_t()> onDisk;
    std::uintmax_t closeAt = 0;
    bool opened = false;
    bool arrivedWhileOpen = false;

    void processPendingEvents() override { maybeOpen(); }
    void waitForEvents(int) override { maybeOpen(); }

  private:
    void maybeOpen() {
        if (opened || onDisk() == 0)
            return;
        opened = true;
        const auto closes = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < closes) {
            if (onDisk() >= closeAt) {
                arrivedWhileOpen = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

TEST(WinHttpUnderADialog, TheDownloadGoesOnWhileTheDialogIsOpen) {
    const std::string port = env("SKYVANE_TEST_HTTP_PORT");
    ASSERT_FALSE(port.empty()) << "run through with_http_peers.py: no test server port";
    skvtest::TempDir dir;
    skv::SkvContext ctx;
    ctx.appPath = dir.str();
    std::filesystem::create_directory(dir.path() / "temp");
    const std::string locfile = (dir.path() / "temp.gif").string();
    // 1 MiB, served 16 KiB every 40 ms: about 2.6 s.
    const std::uintmax_t bodyBytes = 1024 * 1024;
    DialogPump pump;
    pump.closeAt = bodyBytes;
    pump.onDisk = [&locfile] {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(locfile, ec);
        return ec ? 0 : size;
    };
    skvtest::FakeClock clock;
    skvtest::ScriptedDialogs dialogs;
    skv::MessageLog log{ctx, clock, {}};
    skv::WinHttpComponent http{pump};
    skv::HttpGet fetch{ctx, skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr, nullptr}};
    fetch.httpget("http://127.0.0.1:" + port + "/paced/" + std::to_string(bodyBytes), locfile);

    EXPECT_TRUE(pump.opened) << "the dialog never opened";
    EXPECT_TRUE(pump.arrivedWhileOpen) << "the body stopped arriving while the dialog was open";
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(pump.onDisk(), bodyBytes);
}

}  // namespace
