#include "skv/retrieval/httpget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_http_component.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

using Calls = std::vector<std::string>;

const std::string kUrl = "http://pictures.example/sat/day.gif";

class HttpGetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.appPath = dir.str();
        std::filesystem::create_directory(dir.path() / "temp");
        ctx.UrlSettings.duid = "dayuser";
        ctx.UrlSettings.dpw = "daypw";
        ctx.UrlSettings.nuid = "nightuser";
        ctx.UrlSettings.npw = "nightpw";
        ctx.expectedSize = 1000000000;
        locfile = (dir.path() / "temp.gif").string();
    }

    void run(const std::string& url = kUrl) { fetch.httpget(url, locfile); }

    Calls transferCalls() const {
        Calls out;
        bool inTransfer = false;
        for (const std::string& c : http.calls) {
            if (c == "setting26=-1")
                inTransfer = true;
            if (inTransfer)
                out.push_back(c);
        }
        return out;
    }

    std::string logged() { return skvtest::readFile(dir.path() / "temp" / "message.dat"); }

    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeHttpComponent http;
    skvtest::ScriptedDialogs dialogs;
    skvtest::FakeClock clock;
    skvtest::CountingPump pump{&clock};
    skv::MessageLog log{ctx, clock, {}};
    int idles = 0;
    std::vector<std::string> captions;
    std::string locfile;
    skv::HttpGet fetch{ctx,
                       skv::HttpGetPorts{http, dialogs, pump, clock, log, [this] { ++idles; },
                                         [this](const std::string& c) { captions.push_back(c); }}};
};

struct ProxyCase {
    const char* name;
    skv::ProxySettingsRecord proxy;
    Calls proxyCalls;  // between "connectionType=0" and the server credentials
};

skv::ProxySettingsRecord proxySettings(std::string address, std::string name, rt::Int16 port,
                                       std::string user, std::string password, rt::Int16 autoMode,
                                       rt::Int16 type, rt::Int16 tunnel) {
    skv::ProxySettingsRecord p;
    p.proxyAddress = std::move(address);
    p.proxyName = std::move(name);
    p.proxyPort = port;
    p.proxyUser = std::move(user);
    p.proxyPassword = std::move(password);
    p.proxyAuto = autoMode;
    p.proxyType = type;
    p.proxyTunnel = tunnel;
    return p;
}

const Calls kDirect = {"automatic=false", "proxyHost=", "proxyPort=80", "read host",
                       "headers=Host: pictures.example\r\n"};

TEST_F(HttpGetTest, ProxyModes) {
    const ProxyCase cases[] = {
        {"automatic wins over type 1 and a host",
         proxySettings("10.0.0.1", "proxy", 8080, "pu", "pp", -1, 1, -1),
         {"automatic=true", "proxyHost=*", "automaticProxyCredentials=|"}},
        {"automatic 1 is not automatic",
         proxySettings("", "", 0, "pu", "pp", 1, 1, 0),
         {"automatic=true", "proxyHost=*", "automaticProxyCredentials=pu|pp"}},
        {"type 1 wins over a host",
         proxySettings("10.0.0.1", "", 8080, "pu", "pp", 0, 1, -1),
         {"automatic=true", "proxyHost=*", "automaticProxyCredentials=pu|pp"}},
        {"type 1 without credentials",
         proxySettings("", "", 0, "", "", 0, 1, 0),
         {"automatic=true", "proxyHost=*", "automaticProxyCredentials=|"}},
        {"type 1 with stars in the user id and password",
         proxySettings("", "", 0, "dom*ann", "p*w", 0, 1, 0),
         {"automatic=true", "proxyHost=*", "automaticProxyCredentials=dom*ann|p*w"}},
        {"manual address",
         proxySettings("10.0.0.1", "proxy", 8080, "", "", 0, 0, 0),
         {"automatic=false", "proxyHost=10.0.0.1", "proxyPort=8080", "read host",
          "headers=Host: pictures.example\r\n"}},
        {"manual name when address empty",
         proxySettings("", "proxy.lan", 3128, "", "", 0, 2, 0),
         {"automatic=false", "proxyHost=proxy.lan", "proxyPort=3128", "read host",
          "headers=Host: pictures.example\r\n"}},
        {"manual tunnel",
         proxySettings("10.0.0.1", "", 8080, "", "", 0, 0, -1),
         {"automatic=false", "connectionType=3", "proxyHost=10.0.0.1", "proxyPort=8080",
          "read host", "headers=Host: pictures.example\r\n"}},
        {"tunnel 1 is no tunnel",
         proxySettings("10.0.0.1", "", 8080, "", "", 0, 0, 1),
         {"automatic=false", "proxyHost=10.0.0.1", "proxyPort=8080", "read host",
          "headers=Host: pictures.example\r\n"}},
        {"manual with proxy credentials",
         proxySettings("10.0.0.1", "", 8080, "proxyuser", "proxypw", 0, 0, -1),
         {"automatic=false", "connectionType=3", "proxyHost=10.0.0.1", "proxyPort=8080",
          "user=proxyuser", "password=proxypw", "read authorization",
          "headers=Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cHc=\r\n"}},
        {"user without password sends Host",
         proxySettings("10.0.0.1", "", 8080, "proxyuser", "", 0, 0, 0),
         {"automatic=false", "proxyHost=10.0.0.1", "proxyPort=8080", "read host",
          "headers=Host: pictures.example\r\n"}},
        {"password without user sends Host",
         proxySettings("10.0.0.1", "", 8080, "", "proxypw", 0, 0, 0),
         {"automatic=false", "proxyHost=10.0.0.1", "proxyPort=8080", "read host",
          "headers=Host: pictures.example\r\n"}},
        {"no proxy", proxySettings("", "", 0, "", "", 0, 0, 0), kDirect},
        {"port 0 means no proxy", proxySettings("10.0.0.1", "", 0, "pu", "pp", 0, 0, 0), kDirect},
        {"negative port means no proxy", proxySettings("", "proxy", -8080, "", "", 0, 0, 0),
         kDirect},
        {"tunnel without a usable proxy stays type 0",
         proxySettings("", "", 8080, "pu", "pp", 0, 0, -1), kDirect},
    };
    for (const ProxyCase& c : cases) {
        skvtest::FakeHttpComponent component;
        skv::SkvContext context = ctx;
        context.ProxySettings = c.proxy;
        skv::HttpGet get(context, {component, dialogs, pump, clock, log, nullptr, nullptr});
        get.httpget(kUrl, locfile);

        Calls expected = {"configured=true", "url=" + kUrl, "connectionType=0"};
        expected.insert(expected.end(), c.proxyCalls.begin(), c.proxyCalls.end());
        const Calls tail = {"user=dayuser",         "password=daypw", "url=" + kUrl,
                            "localFile=" + locfile, "setting26=-1",   "action=1"};
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(component.calls, expected) << c.name;
        EXPECT_EQ(skv::retrieveStatusWord(context.retrieveStatus), "OK") << c.name;
    }
}

TEST_F(HttpGetTest, OneTimeSwitchOnlyOnTheFirstCallAndNightAddressUsesDayCredentials) {
    run();
    http.calls.clear();
    const std::string night = "http://pictures.example/sat/night.gif";
    run(night);
    EXPECT_EQ(http.callsStartingWith("configured"), Calls{});
    EXPECT_EQ(http.callsStartingWith("url="), (Calls{"url=" + night, "url=" + night}));
    EXPECT_EQ(http.callsStartingWith("user="), Calls{"user=dayuser"});
    EXPECT_EQ(http.callsStartingWith("password="), Calls{"password=daypw"});
}

TEST_F(HttpGetTest, AStoredPasswordThatCouldNotBeOpenedSendsNoCredentials) {
    // Read from the file as empty because the key could not open it: the
    // user id goes without it rather than with an empty password.
    ctx.UrlSettings.dpw.clear();
    ctx.unopenedPasswords.dpw = "skv1:c2VhbGVk";
    run();
    EXPECT_EQ(http.callsStartingWith("user="), Calls{"user="});
    EXPECT_EQ(http.callsStartingWith("password="), Calls{"password="});

    // A password entered since is sent with the user id.
    http.calls.clear();
    ctx.UrlSettings.dpw = "newpw";
    ctx.unopenedPasswords.dpw.clear();
    run();
    EXPECT_EQ(http.callsStartingWith("user="), Calls{"user=dayuser"});
    EXPECT_EQ(http.callsStartingWith("password="), Calls{"password=newpw"});
}

TEST_F(HttpGetTest, SuccessLeavesTheMessageOfAnEarlierFailure) {
    ctx.retrieveMessage = "earlier";
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(ctx.retrieveMessage, "earlier");
    EXPECT_EQ(idles, 0);
}

TEST_F(HttpGetTest, IgnoredFailureNumbersCountAsSuccess) {
    for (const std::int32_t n : {25001, 10000, -10000, 5001}) {
        for (const char* call : {"setting26=-1", "action=1"}) {
            skvtest::FakeHttpComponent component;
            component.failures = {{call, n, "ignored"}};
            skv::SkvContext context = ctx;
            skv::HttpGet get(context, {component, dialogs, pump, clock, log, nullptr, nullptr});
            get.httpget(kUrl, locfile);
            EXPECT_EQ(skv::retrieveStatusWord(context.retrieveStatus), "OK") << n << " at " << call;
            EXPECT_EQ(context.retrieveMessage, "") << n << " at " << call;
            // The transfer still runs after an ignored failure of the setting.
            const Calls actions = std::string(call) == "action=1" ? Calls{"action=1", "action=0"}
                                                                  : Calls{"action=0", "action=1"};
            EXPECT_EQ(component.callsStartingWith("action="), actions) << n << " at " << call;
        }
    }
}

TEST_F(HttpGetTest, InterruptedTransferIsRepeatedOnceAfterAPause) {
    http.failures = {{"action=1", 20302, "Operation interrupted"}};
    const std::uint32_t before = clock.ticks;
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(transferCalls(),
              (Calls{"setting26=-1", "action=1", "action=0", "setting26=-1", "action=1"}));
    EXPECT_GE(clock.ticks - before, 2000U);
    EXPECT_GT(idles, 0);
    EXPECT_GT(pump.waits, 0);
}

TEST_F(HttpGetTest, SecondInterruptionEndsAsHttpError) {
    http.failures = {{"action=1", 20302, "Operation interrupted"},
                     {"action=1", 20302, "Operation interrupted"}};
    const std::uint32_t before = clock.ticks;
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "HTTPERROR");
    EXPECT_EQ(ctx.retrieveMessage,
              "HTTP error: Operation interrupted (occurred in kelengineform/general/httpget while "
              "accessing " +
                  kUrl + ")");
    EXPECT_EQ(transferCalls(), (Calls{"setting26=-1", "action=1", "action=0", "setting26=-1",
                                      "action=1", "action=0"}));
    // One pause only.
    EXPECT_LT(clock.ticks - before, 2100U);
}

TEST_F(HttpGetTest, ServerErrorStatusUsesTheStatusTextWithoutSuffixAndChecksTheFile) {
    http.failures = {{"action=1", 20152, "404 Not Found"}};
    ctx.retrieveMessage = "earlier";
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "SERVERERROR");
    EXPECT_EQ(ctx.retrieveMessage, "Server File Not Found.");
    EXPECT_EQ(transferCalls(), (Calls{"setting26=-1", "action=1", "action=0"}));
    // The transfer wrote no file: the check reports it to the log only.
    EXPECT_EQ(ctx.logMessage,
              "KELEngine error: File not found occurred in httpfile1, general, checkdata");
}

TEST_F(HttpGetTest, ServerErrorWithAFileLogsNothing) {
    skvtest::writeFile(locfile, "error page");
    http.failures = {{"action=1", 20152, "503 Service Unavailable"}};
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "SERVERERROR");
    EXPECT_EQ(ctx.retrieveMessage, "Server Unavailable.  Try again later.");
    EXPECT_EQ(ctx.logMessage, "");
}

TEST_F(HttpGetTest, TransferFailuresGetTheirWordAndTheAddressWithoutPassword) {
    struct Case {
        std::int32_t number;
        const char* call;
        std::string status;
        std::string text;
    };
    const Case cases[] = {
        {26002, "action=1", "WINSOCKERROR",
         "Host not found (11001).  Possible invalid Proxy Server Information.  Correct proxy "
         "server information and try again."},
        {25062, "action=1", "WINSOCKERROR", "WINSOCK error: 10061. Connection refused"},
        {20303, "action=1", "HTTPERROR", "HTTP error: Can't open attached file"},
        {20154, "setting26=-1", "HTTPERROR", "HTTP error: Specified URLScheme is invalid"},
    };
    const std::string url = "http://ann:topsecret@pictures.example/day.gif";
    for (const Case& c : cases) {
        skvtest::FakeHttpComponent component;
        component.failures = {{c.call, c.number, "x"}};
        skv::SkvContext context = ctx;
        skv::HttpGet get(context, {component, dialogs, pump, clock, log, nullptr, nullptr});
        get.httpget(url, locfile);
        EXPECT_EQ(skv::retrieveStatusWord(context.retrieveStatus), c.status) << c.number;
        EXPECT_EQ(context.retrieveMessage,
                  c.text +
                      " (occurred in kelengineform/general/httpget while accessing "
                      "http://***@pictures.example/day.gif)")
            << c.number;
        const Calls actions =
            std::string(c.call) == "action=1" ? Calls{"action=1", "action=0"} : Calls{"action=0"};
        EXPECT_EQ(component.callsStartingWith("action="), actions) << c.number;
    }
}

TEST_F(HttpGetTest, ControlCharactersOfTheServerAndTheAddressBecomeBlanks) {
    struct Case {
        const char* name;
        std::int32_t number;
        std::string description;
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {"CR and escape in the reason phrase", 20152, "599 Bad\rStuff\x1b[31m\x7f", kUrl,
         "Server returned 599 Bad Stuff [31m "},
        {"CR LF in the address", 25062, "refused", "http://pictures.example/a\r\nb\t.gif",
         "WINSOCK error: 10061. Connection refused (occurred in kelengineform/general/httpget "
         "while accessing http://pictures.example/a  b .gif)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skvtest::FakeHttpComponent component;
        component.failures = {{"action=1", c.number, c.description}};
        skv::SkvContext context = ctx;
        skv::HttpGet get(context, {component, dialogs, pump, clock, log, nullptr, nullptr});
        get.httpget(c.url, locfile);
        EXPECT_EQ(context.retrieveMessage, c.message);
    }
}

TEST_F(HttpGetTest, PreparationFailureIsLoggedAndEndsAsVbError) {
    struct Case {
        const char* call;
        std::int32_t number;
        std::string logged;
    };
    const Case cases[] = {
        {"read host", 438,
         "KELEngine error: Object doesn't support this property or method occurred in skvfrm, "
         "general, httpget"},
        // A server status number while preparing is still a preparation failure.
        {"connectionType=0", 20152,
         "KELEngine error: Application-defined or object-defined error occurred in skvfrm, "
         "general, httpget"},
        {"configured=true", 6, "KELEngine error: Overflow occurred in skvfrm, general, httpget"},
    };
    for (const Case& c : cases) {
        skvtest::FakeHttpComponent component;
        component.failures = {{c.call, c.number, "component text"}};
        skv::SkvContext context = ctx;
        context.retrieveMessage = "earlier";
        skv::HttpGet get(context, {component, dialogs, pump, clock, log, nullptr, nullptr});
        get.httpget(kUrl, locfile);
        EXPECT_EQ(skv::retrieveStatusWord(context.retrieveStatus), "VBERROR") << c.call;
        EXPECT_EQ(context.retrieveMessage, "earlier") << c.call;
        EXPECT_EQ(ctx.logMessage, c.logged) << c.call;  // the fixture's log
        EXPECT_NE(logged().find(c.logged + "\r\n3\r\n"), std::string::npos) << c.call;
        EXPECT_EQ(component.callsStartingWith("action="), Calls{}) << c.call;
        EXPECT_EQ(component.callsStartingWith("setting26"), Calls{}) << c.call;
    }
}

TEST_F(HttpGetTest, OneTimeSwitchIsRetriedWhenItFailed) {
    http.failures = {{"configured=true", 5, "x"}};
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "VBERROR");
    run();
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "OK");
    EXPECT_EQ(http.callsStartingWith("configured"), (Calls{"configured=true", "configured=true"}));
}

TEST_F(HttpGetTest, EventsDuringTheTransfer) {
    http.duringGet = [this](skv::HttpEvents& events) {
        events.onHeader("Content-Type", "image/gif");
        events.onHeader("Content-Length", "80000");
        events.onStartTransfer();
        events.onTransferProgress(0);
        clock.ticks += 2000;
        events.onTransferProgress(40000);
    };
    run();
    EXPECT_EQ(ctx.expectedSize, 80000);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "(transferred 0 of 80000 bytes at 0 bytes per second)",
                            "(transferred 40000 of 80000 bytes at 20000 bytes per second)"}));
}

TEST_F(HttpGetTest, WithoutContentLengthTheAnnouncedSizeStays) {
    http.duringGet = [this](skv::HttpEvents& events) {
        events.onHeader("content-length ", "5");          // another field name
        events.onHeader("CONTENT-LENGTH", "big");         // not a number: ignored
        events.onHeader("Content-Length", "4294967296");  // beyond 32 bits: ignored
        events.onStartTransfer();
        clock.ticks += 1000;
        events.onTransferProgress(1234);
    };
    run();
    EXPECT_EQ(ctx.expectedSize, 1000000000);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "(transferred 1234 of 1000000000 bytes at 1234 bytes per second)"}));
}

TEST_F(HttpGetTest, KeepsTheLastModifiedDateOfEachFetchOnly) {
    http.duringGet = [](skv::HttpEvents& events) {
        events.onHeader("last-modified", "Fri, 18 Dec 2026 14:20:00 GMT\x07");
    };
    run();
    EXPECT_EQ(ctx.pictureLastModified, "Fri, 18 Dec 2026 14:20:00 GMT");
    // A later answer without the line leaves no date of the one before.
    http.duringGet = [](skv::HttpEvents&) {};
    run();
    EXPECT_EQ(ctx.pictureLastModified, "");
}

TEST_F(HttpGetTest, HeaderNamesCompareWithoutCase) {
    fetch.onHeader("content-length", "77");
    EXPECT_EQ(ctx.expectedSize, 77);
}

TEST(ProgressCaption, RateRoundsHalfToEvenAndSurvivesTheTickWrap) {
    EXPECT_EQ(skv::HttpGet::progressCaption(1, 10, 2000),
              "(transferred 1 of 10 bytes at 0 bytes per second)");  // 0.5
    EXPECT_EQ(skv::HttpGet::progressCaption(3, 10, 2000),
              "(transferred 3 of 10 bytes at 2 bytes per second)");  // 1.5
    EXPECT_EQ(skv::HttpGet::progressCaption(5, 10, 2000),
              "(transferred 5 of 10 bytes at 2 bytes per second)");  // 2.5
    EXPECT_EQ(skv::HttpGet::progressCaption(7, 10, 0),
              "(transferred 7 of 10 bytes at 0 bytes per second)");
}

TEST_F(HttpGetTest, ElapsedTimeAcrossTheTickCounterWrap) {
    clock.ticks = 0xFFFFFF00U;
    fetch.onStartTransfer();
    clock.ticks += 1000;  // wraps past zero
    fetch.onTransferProgress(5000);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "(transferred 5000 of 1000000000 bytes at 5000 bytes per second)"}));
}

TEST_F(HttpGetTest, TransferErrorEventShowsTheErrorBoxOnly) {
    ctx.retrieveStatus = skv::RetrieveStatus::None;
    fetch.onTransferError(12, "Connection closed");
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, "Error:  12 Connection closed");
    EXPECT_EQ(dialogs.shown[0].title, "Skyvane");
    EXPECT_EQ(dialogs.shown[0].icon, skv::BoxIcon::None);
    EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::Ok);
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "");
}

}  // namespace
