// The fetch over the real libcurl component against a local HTTP server,
// tinyproxy and a TLS server with a certificate nobody signed.

#include "skv/platform/linux/http/curl_http_component.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "local_servers.h"
#include "skv/core/message_log.h"
#include "skv/platform/common/http/server_answer_cases.h"
#include "skv/retrieval/httpget.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

using skvtest::HttpTestServer;
using skvtest::Tinyproxy;

// The body the test server sends for /ok and friends.
std::string testBody() {
    std::string body;
    char line[64];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(line, sizeof line, "skyvane test body line %05d\n", i);
        body += line;
    }
    return body;
}

const std::string kUnauthorized =
    "Unauthorized action.  Invalid userid or expired password or possible proxy server "
    "authentication problems.  Please check these SETUP items and retry.";

std::string suffix(const std::string& address) {
    return " (occurred in kelengineform/general/httpget while accessing " + address + ")";
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

class RealFetch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<HttpTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_NE(server, nullptr) << "the local HTTP test server did not start";
        ctx.appPath = dir.str();
        std::filesystem::create_directory(dir.path() / "temp");
        ctx.expectedSize = 1000000000;
        locfile = (dir.path() / "temp.gif").string();
    }

    void get(const std::string& url) {
        ctx.retrieveStatus = skv::RetrieveStatus::None;
        fetch.httpget(url, locfile);
    }
    std::string written() const { return skvtest::readFile(locfile); }

    static inline std::unique_ptr<HttpTestServer> server;
    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    skvtest::CountingPump pump{&clock};
    skvtest::ScriptedDialogs dialogs;
    skv::MessageLog log{ctx, clock, {}};
    skv::CurlHttpComponent http{pump};
    std::vector<std::string> captions;
    std::string locfile;
    skv::HttpGet fetch{ctx,
                       skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr,
                                         [this](const std::string& c) { captions.push_back(c); }}};
};

TEST_F(RealFetch, AnswersOfTheServer) {
    const std::string body = testBody();
    for (const skvtest::ServerAnswerCase& c : skvtest::serverAnswerCases(body)) {
        SCOPED_TRACE(c.path);
        ctx.retrieveMessage.clear();
        const std::string url = server->url(c.path);
        get(url);
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), c.status);
        const bool hasSuffix = c.status == "HTTPERROR" || c.status == "WINSOCKERROR";
        EXPECT_EQ(ctx.retrieveMessage,
                  c.message.empty() ? "" : c.message + (hasSuffix ? suffix(url) : ""));
        EXPECT_EQ(written(), c.file);
    }
    // A server error leaves a file for the check, so nothing was logged.
    EXPECT_EQ(ctx.logMessage, "");
}

TEST_F(RealFetch, ContentLengthAndProgressReachTheEvents) {
    get(server->url("/ok"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.expectedSize, 58000);
    ASSERT_FALSE(captions.empty());
    // The fake tick counter stands still during the transfer: rate 0.
    EXPECT_EQ(captions.back(), "(transferred 58000 of 58000 bytes at 0 bytes per second)");
    // The window thread's events were handled while the transfer ran.
    EXPECT_GT(pump.processed, 0);
}

TEST_F(RealFetch, RedirectAnnouncesTheSizeOfTheFinalAnswer) {
    get(server->url("/redirect"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.expectedSize, 58000);
}

TEST_F(RealFetch, WithoutContentLengthTheAnnouncedSizeStays) {
    get(server->url("/nolength"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.expectedSize, 1000000000);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "(transferred 58000 of 1000000000 bytes at 0 bytes per second)");
}

TEST_F(RealFetch, ServerCredentials) {
    struct Case {
        std::string user, password, status;
    };
    const Case cases[] = {
        {"ann", "secret", "OK"}, {"ann", "wrong", "SERVERERROR"}, {"", "", "SERVERERROR"}};
    for (const Case& c : cases) {
        ctx.UrlSettings.duid = c.user;
        ctx.UrlSettings.dpw = c.password;
        get(server->url("/auth"));
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), c.status)
            << c.user << "/" << c.password;
        EXPECT_EQ(ctx.retrieveMessage, c.status == "OK" ? "" : kUnauthorized);
        EXPECT_EQ(written(), c.status == "OK" ? testBody() : "");
    }
}

TEST_F(RealFetch, CredentialsInTheAddressWorkAndNeverShow) {
    const std::string port = std::to_string(server->port());
    get("http://ann:secret@127.0.0.1:" + port + "/auth");
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(written(), testBody());

    const std::string closed = std::to_string(skvtest::freePort());
    get("http://ann:secret@127.0.0.1:" + closed + "/day.gif");
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "WINSOCKERROR");
    EXPECT_EQ(ctx.retrieveMessage, "WINSOCK error: 10061. Connection refused" +
                                       suffix("http://***@127.0.0.1:" + closed + "/day.gif"));
    EXPECT_EQ(ctx.retrieveMessage.find("secret"), std::string::npos);
}

TEST_F(RealFetch, FailuresBeforeAnyAnswer) {
    const std::string port = std::to_string(server->port());
    const std::string missingFolder = (dir.path() / "no" / "such" / "temp.gif").string();
    struct Case {
        std::string url;
        std::string file;
        std::string status;
        std::string text;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(skvtest::freePort()) + "/x.gif", locfile,
         "WINSOCKERROR", "WINSOCK error: 10061. Connection refused"},
        {"http://nothing-here.invalid/x.gif", locfile, "WINSOCKERROR",
         "Host not found (11001).  Possible invalid Proxy Server Information.  Correct proxy "
         "server information and try again."},
        {"ftp://127.0.0.1:" + port + "/ok", locfile, "HTTPERROR",
         "HTTP error: Specified URLScheme is invalid"},
        {"127.0.0.1:" + port + "/ok", locfile, "HTTPERROR",
         "HTTP error: Specified URLScheme is invalid"},
        {"http:///ok", locfile, "HTTPERROR", "HTTP error: No server specified in URL"},
        {server->url("/ok"), missingFolder, "HTTPERROR", "HTTP error: Can't open attached file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ctx.retrieveStatus = skv::RetrieveStatus::None;
        fetch.httpget(c.url, c.file);
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), c.status);
        EXPECT_EQ(ctx.retrieveMessage, c.text + suffix(c.url));
    }
}

// Writing the body fails for want of room: a file size limit (with SIGXFSZ
// ignored) answers the write with EFBIG, as a full disk does with ENOSPC.
// (A device such as /dev/full cannot serve here: the download always
// replaces whatever stands under the working file's name.)
TEST_F(RealFetch, NoRoomForTheBodyIsReportedAsSuch) {
    const std::string text =
        "HTTP error: No room left to store the downloaded file (disk full or file size limit "
        "reached)";
    const std::string url = server->url("/ok");
    ctx.retrieveStatus = skv::RetrieveStatus::None;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    get(url);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "HTTPERROR");
    EXPECT_EQ(ctx.retrieveMessage, text + suffix(url));
    // The partial file is removed so that it holds no room.
    EXPECT_FALSE(std::filesystem::exists(locfile));
}

TEST_F(RealFetch, AnUpperCaseSchemeIsFetched) {
    get("HTTP://127.0.0.1:" + std::to_string(server->port()) + "/ok");
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(written(), testBody());
}

TEST_F(RealFetch, AServerThatNeverAnswersTimesOut) {
    http.setStallSeconds(1);
    const std::string url = server->url("/stall");
    get(url);
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "WINSOCKERROR");
    EXPECT_EQ(ctx.retrieveMessage,
              "Connection timed out (10060).  Internet service down, slow internet response or "
              "possible invalid Proxy Server Information.  Try again later or correct proxy "
              "server information and try again." +
                  suffix(url));
    EXPECT_EQ(written(), "");
    EXPECT_GT(pump.processed, 5);  // the wait kept the window thread's events flowing
}

TEST_F(RealFetch, TheHostLineReplacesTheClientsOwn) {
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    const std::string received = written();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    EXPECT_NE(received.find(host), std::string::npos) << received;
    EXPECT_EQ(received.find("Host:"), received.rfind("Host:")) << received;
}

Tinyproxy::Options proxyOptions(std::string user, std::string password, int connectPort) {
    Tinyproxy::Options options;
    options.basicAuthUser = std::move(user);
    options.basicAuthPassword = std::move(password);
    options.connectPort = connectPort;
    return options;
}

// Each test starts its own tinyproxy with the configuration it needs.
// --- a dialog opened while a download runs -----------------------------------

// The window thread's event loop: once the body has begun to arrive, the user
// opens a dialog, whose own event loop keeps the thread until it closes.
class DialogPump : public skv::EventPump {
  public:
    std::function<bool()> bodyBegun;
    std::function<void()> dialog;
    bool opened = false;

    void processPendingEvents() override { maybeOpen(); }
    void waitForEvents(int) override { maybeOpen(); }

  private:
    void maybeOpen() {
        if (!opened && bodyBegun()) {
            opened = true;
            dialog();
        }
    }
};

struct DialogCase {
    const char* name;
    std::uintmax_t bodyBytes;  // served 16 KiB every 40 ms
    long boundSeconds;         // the whole-transfer bound
    int dialogSeconds;         // the dialog closes after this long at most ...
    bool closesWithTheBody;    // ... or once the body has arrived
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchUnderADialog : public ::testing::TestWithParam<DialogCase> {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<HttpTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    std::uintmax_t onDisk() const {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(locfile, ec);
        return ec ? 0 : size;
    }

    static inline std::unique_ptr<HttpTestServer> server;
    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    DialogPump pump;
    skvtest::ScriptedDialogs dialogs;
    skv::MessageLog log{ctx, clock, {}};
    skv::CurlHttpComponent http{pump};
    std::string locfile = (dir.path() / "temp.gif").string();
    skv::HttpGet fetch{ctx, skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr, nullptr}};
};

TEST_P(FetchUnderADialog, TheDownloadGoesOnWhileTheDialogIsOpen) {
    const DialogCase& c = GetParam();
    ASSERT_NE(server, nullptr) << "the local HTTP test server did not start";
    ctx.appPath = dir.str();
    std::filesystem::create_directory(dir.path() / "temp");
    skv::TransferLimits limits;
    limits.maxSeconds = c.boundSeconds;
    http.setLimits(limits);

    // The file is written through a buffer of a few KiB: "arrived" allows for it.
    const std::uintmax_t arrived = c.bodyBytes - 64 * 1024;
    bool arrivedWhileOpen = false;
    pump.bodyBegun = [&] { return onDisk() > 0; };
    pump.dialog = [&] {
        const auto closes =
            std::chrono::steady_clock::now() + std::chrono::seconds(c.dialogSeconds);
        while (std::chrono::steady_clock::now() < closes) {
            if (c.closesWithTheBody && onDisk() >= arrived) {
                arrivedWhileOpen = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    ctx.retrieveStatus = skv::RetrieveStatus::None;
    fetch.httpget(server->url("/paced/" + std::to_string(c.bodyBytes)), locfile);

    EXPECT_TRUE(pump.opened) << "the dialog never opened";
    if (c.closesWithTheBody) {
        EXPECT_TRUE(arrivedWhileOpen) << "the body stopped arriving while the dialog was open";
    }
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK") << ctx.retrieveMessage;
    EXPECT_EQ(onDisk(), c.bodyBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FetchUnderADialog,
                         ::testing::Values(
                             // 1 MiB takes about 2.6 s; the dialog stays open until it has arrived.
                             DialogCase{"OpenUntilTheBodyHasArrived", 1024 * 1024, 300, 20, true},
                             // 256 KiB takes about 0.7 s; the dialog stays open for longer than
                             // the bound of the whole transfer.
                             DialogCase{"OpenLongerThanTheTransferBound", 256 * 1024, 4, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ProxiedFetch : public RealFetch {
  protected:
    void useProxy(const Tinyproxy& proxy, std::string user = {}, std::string password = {},
                  rt::Int16 tunnel = 0) {
        ctx.ProxySettings.proxyAddress = "127.0.0.1";
        ctx.ProxySettings.proxyPort = static_cast<rt::Int16>(proxy.port());
        ctx.ProxySettings.proxyUser = std::move(user);
        ctx.ProxySettings.proxyPassword = std::move(password);
        ctx.ProxySettings.proxyTunnel = tunnel;
    }
};

TEST_F(ProxiedFetch, ManualModeGoesThroughTheProxy) {
    Tinyproxy proxy(proxyOptions("", "", 0));
    useProxy(proxy);
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_NE(written().find("Via: 1.1 tinyproxy"), std::string::npos) << written();
    EXPECT_EQ(written().find("Host:"), written().rfind("Host:"));
}

TEST_F(ProxiedFetch, TunnelModeUsesConnect) {
    Tinyproxy proxy(proxyOptions("", "", server->port()));
    useProxy(proxy, "", "", -1);
    get(server->url("/ok"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_EQ(written(), testBody());
    EXPECT_NE(proxy.log().find("CONNECT"), std::string::npos) << proxy.log();
}

TEST_F(ProxiedFetch, BasicProxyAuthentication) {
    Tinyproxy proxy(proxyOptions("ann", "proxypw", server->port()));
    struct Case {
        std::string password;
        rt::Int16 tunnel;
        std::string status;
        std::string message;
    };
    const Case cases[] = {
        {"proxypw", 0, "OK", ""},
        {"proxypw", -1, "OK", ""},
        // tinyproxy answers wrong credentials with 401, missing ones with 407.
        {"wrong", 0, "SERVERERROR", kUnauthorized},
        {"wrong", -1, "SERVERERROR", kUnauthorized},
        // Without a password no Proxy-Authorization line is sent.
        {"", 0, "SERVERERROR", "Server returned 407 Proxy Authentication Required"},
        {"", -1, "SERVERERROR", "Server returned 407 Proxy Authentication Required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password + (c.tunnel == -1 ? " tunnel" : " plain"));
        ctx.retrieveMessage.clear();
        useProxy(proxy, "ann", c.password, c.tunnel);
        get(server->url("/headers"));
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), c.status);
        EXPECT_EQ(ctx.retrieveMessage, c.message);
        if (c.status == "OK") {
            EXPECT_NE(written().find("User-Agent"), std::string::npos);
            // The proxy's credentials never reach the picture server.
            EXPECT_EQ(written().find("Proxy-Authorization"), std::string::npos) << written();
        } else {
            EXPECT_EQ(written(), "");
        }
    }
}

TEST_F(ProxiedFetch, AutomaticModeTakesTheProxyFromTheEnvironment) {
    Tinyproxy proxy(proxyOptions("", "", 0));
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    ctx.ProxySettings.proxyAuto = -1;
    ctx.ProxySettings.proxyAddress = "127.0.0.1";  // ignored in automatic mode
    ctx.ProxySettings.proxyPort = 1;
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_NE(written().find("Via: 1.1 tinyproxy"), std::string::npos) << written();
}

TEST_F(ProxiedFetch, AutomaticModeWithoutAnyProxyConfiguredGoesDirect) {
    // Neither the environment nor the desktop (asked through libproxy when
    // built with it) names a proxy on this machine.
    std::vector<std::unique_ptr<ScopedEnv>> cleared;
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"}) {
        cleared.push_back(std::make_unique<ScopedEnv>(name, ""));
    }
    ctx.ProxySettings.proxyAuto = -1;
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_EQ(written().find("Via:"), std::string::npos);
}

TEST_F(ProxiedFetch, TypeOneModeUsesTheSystemProxyWithTheGivenCredentials) {
    Tinyproxy proxy(proxyOptions("ann", "proxypw", 0));
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    ctx.ProxySettings.proxyType = 1;
    ctx.ProxySettings.proxyUser = "ann";
    for (const auto& [password, status] :
         {std::pair<std::string, std::string>{"proxypw", "OK"}, {"wrong", "SERVERERROR"}}) {
        ctx.ProxySettings.proxyPassword = password;
        get(server->url("/headers"));
        EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), status) << password;
        EXPECT_EQ(ctx.retrieveMessage, status == "OK" ? "" : kUnauthorized) << password;
        if (status == "OK") {
            EXPECT_NE(written().find("Via: 1.1 tinyproxy"), std::string::npos) << written();
        }
    }
}

TEST_F(ProxiedFetch, TypeOneModeKeepsAStarInTheUserId) {
    // The test server as the system's proxy: its /headers shows what the
    // proxy was sent.
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(server->port()));
    ctx.ProxySettings.proxyType = 1;
    ctx.ProxySettings.proxyUser = "dom*ann";
    ctx.ProxySettings.proxyPassword = "p*w";
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    // base64 of "dom*ann:p*w"
    EXPECT_NE(written().find("Proxy-Authorization: Basic ZG9tKmFubjpwKnc=\r\n"), std::string::npos)
        << written();
}

TEST_F(ProxiedFetch, ManualModeWithoutProxyIgnoresTheEnvironment) {
    ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(skvtest::freePort()));
    get(server->url("/headers"));
    ASSERT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_EQ(written().find("Via:"), std::string::npos);
}

class SecureFetch : public RealFetch {
  protected:
    void SetUp() override {
        RealFetch::SetUp();
        cert = (certDir.path() / "cert.pem").string();
        key = (certDir.path() / "key.pem").string();
        ASSERT_TRUE(skvtest::runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                                         "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"}));
        tls = std::make_unique<HttpTestServer>(cert, key);
    }

    skvtest::TempDir certDir;
    std::string cert, key;
    std::unique_ptr<HttpTestServer> tls;
};

TEST_F(SecureFetch, AnUntrustedCertificateIsRefusedWithAClearSentence) {
    const std::string url = tls->url("/ok", "https");
    get(url);
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "HTTPERROR");
    EXPECT_EQ(ctx.retrieveMessage,
              "HTTP error: Secure connection failed; the server's certificate could not be "
              "verified or the TLS handshake was refused" +
                  suffix(url));
    EXPECT_EQ(written(), "");
}

TEST_F(SecureFetch, ATrustedCertificateIsAccepted) {
    http.setCaFile(cert);
    get(tls->url("/ok", "https"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "");
    EXPECT_EQ(written(), testBody());
}

}  // namespace
