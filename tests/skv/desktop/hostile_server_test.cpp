// One update against hostile answers of local servers, put together as the
// program puts it together: the libcurl component, the fetch, the update
// cycle, the message log and the Qt tray icon (offscreen platform). Each row
// gives what the update leaves: the status word, the two lines of the message
// log and the tooltip as a tooltip label shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "skv/app/tray_status.h"
#include "skv/app/update/update_cycle.h"
#include "skv/app/update/update_fakes.h"
#include "skv/core/message_log.h"
#include "skv/platform/linux/http/curl_http_component.h"
#include "skv/platform/linux/http/local_servers.h"
#include "skv/platform/qt/qt_tray_icon.h"
#include "skv/retrieval/httpget.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Small limits, so that the slow and the endless body end within seconds.
skv::TransferLimits testLimits() {
    skv::TransferLimits limits;
    limits.maxSeconds = 3;
    limits.maxBodyBytes = 1024 * 1024;
    return limits;
}

struct HostileCase {
    const char* name;
    // "{A}" stands for http://127.0.0.1:<port of server A>, "{PB}" for the
    // port of server B, in the address and in the expected texts.
    std::string address;
    skv::TransferLimits limits;
    std::string status;
    std::string logText;  // line 1 after "<date> <time>- "
    std::string kind;     // line 2
    std::string tooltip;  // as the tooltip label shows it
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kTooLarge =
    "HTTP error: The file is larger than the download limit; the download was stopped and the "
    "partial file removed";
const std::string kBadAddress =
    "HTTP error: The address is not a valid URL (look for blanks, or a port above 65535)";

std::string suffix(const std::string& address) {
    return " (occurred in kelengineform/general/httpget while accessing " + address + ")";
}

// What a tooltip label (automatic text format) shows.
std::string shownAsTooltip(const QString& tooltip) {
    if (!Qt::mightBeRichText(tooltip))
        return tooltip.toStdString();
    QTextDocument doc;
    doc.setHtml(tooltip);
    return doc.toPlainText().toStdString();
}

class HostileServers : public ::testing::TestWithParam<HostileCase> {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "skv_hostile_server_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        serverA_ = std::make_unique<skvtest::HttpTestServer>();
        serverB_ = std::make_unique<skvtest::HttpTestServer>();
    }
    static void TearDownTestSuite() {
        serverA_.reset();
        serverB_.reset();
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override {
        ctx.appPath = (dir.path() / "app").string();
        fs::create_directories(dir.path() / "app" / "temp");
        fs::create_directories(dir.path() / "tmp");
        ctx.tempPath = (dir.path() / "tmp").string() + "/";
        ctx.DayWindow = {390, 1185};
    }

    static std::string fill(std::string text) {
        const auto replace = [&text](const std::string& key, const std::string& value) {
            for (std::size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + value.size())) {
                text.replace(at, key.size(), value);
            }
        };
        replace("{A}", "http://127.0.0.1:" + std::to_string(serverA_->port()));
        replace("{PB}", std::to_string(serverB_->port()));
        return text;
    }

    // Runs one "Force Update" of the address with the limits.
    void update(const std::string& address, const skv::TransferLimits& limits) {
        ctx.UrlSettings.durl = address;
        ctx.UrlSettings.nurl = address;
        http.setLimits(limits);
        skv::UpdateHooks hooks;
        hooks.connect = [](const std::string&, rt::Int16) { return true; };
        hooks.httpget = [this](const std::string& url, const std::string& local) {
            fetch.httpget(url, local);
        };
        hooks.settraystatus = [this](const std::string& status, const std::string& tooltip) {
            trayStatus.settraystatus(status, tooltip);
        };
        hooks.writeurlfile = [] {};
        skv::UpdateCycle cycle(
            ctx, skv::UpdatePorts{timer, dialogs, clock, log, pictures, wallpaper, saturl},
            std::move(hooks));
        cycle.forceUpdate();
    }

    std::string tooltipShown() {
        auto* tray = icon.findChild<QSystemTrayIcon*>();
        return tray == nullptr ? "(no tray icon)" : shownAsTooltip(tray->toolTip());
    }

    static inline QApplication* app_ = nullptr;
    static inline std::unique_ptr<skvtest::HttpTestServer> serverA_;
    static inline std::unique_ptr<skvtest::HttpTestServer> serverB_;

    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    skvtest::CountingPump pump;
    skvtest::ScriptedDialogs dialogs;
    skvtest::Events events;
    skvtest::FakeTimer timer{events, skvtest::kRunningTimer};
    skvtest::FakePictures pictures{events};
    skvtest::FakeWallpaper wallpaper{events};
    skvtest::FakeSatUrlDialog saturl;
    skv::MessageLog log{ctx, clock, {}};
    skv::CurlHttpComponent http{pump};
    skv::HttpGet fetch{ctx, skv::HttpGetPorts{http, dialogs, pump, clock, log, nullptr, nullptr}};
    QWidget window;
    skv::QtTrayIcon icon{&window};
    skv::TrayStatus trayStatus{ctx, icon};
};

TEST_P(HostileServers, UpdateEndsWithWordsThatFitAndOneLogEntry) {
    const HostileCase& c = GetParam();
    ASSERT_NE(serverA_, nullptr);
    update(fill(c.address), c.limits);

    EXPECT_EQ(ctx.retrieveStatus, c.status);
    const std::string logged = skvtest::readFile(dir.path() / "app" / "temp" / "message.dat");
    const std::size_t dash = logged.find("- ");
    ASSERT_NE(dash, std::string::npos) << logged;
    EXPECT_EQ(logged.substr(dash + 2), fill(c.logText) + "\r\n" + c.kind + "\r\n");
    EXPECT_EQ(tooltipShown(), fill(c.tooltip));
    // A refused body leaves no partial file behind.
    const fs::path local = dir.path() / "tmp" / "temp.gif";
    if (c.logText.find(kTooLarge) != std::string::npos) {
        EXPECT_FALSE(fs::exists(local));
    }
    if (fs::exists(local)) {
        EXPECT_LE(fs::file_size(local), std::uintmax_t(c.limits.maxBodyBytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostileServers,
    ::testing::Values(
        HostileCase{"HtmlInTheReasonPhrase", "{A}/reason/%3Cimg%20src%3D%2Fdev%2Fzero%3E",
                    testLimits(), "SERVERERROR",
                    "Getconfig: Server returned 599 <img src=/dev/zero>", "2",
                    "Skyvane retrieve error- Server returned 599 <img src=/dev/zero>"},
        HostileCase{"ControlCharactersInTheReasonPhrase", "{A}/reason/Bad%0DStuff%1B%5B31m%7F",
                    testLimits(), "SERVERERROR", "Getconfig: Server returned 599 Bad Stuff [31m ",
                    "2", "Skyvane retrieve error- Server returned 599 Bad Stuff [31m "},
        HostileCase{"TwoBytesASecond", "{A}/drip", testLimits(), "WINSOCKERROR",
                    "Getconfig: Connection timed out (10060).  Internet service down, slow "
                    "internet response or possible invalid Proxy Server Information.  Try again "
                    "later or correct proxy server information and try again." +
                        suffix("{A}/drip"),
                    "1", "Skyvane retrieve error- Connection timed out (10060).  Internet"},
        HostileCase{"EndlessBody", "{A}/endless", testLimits(), "HTTPERROR",
                    "Getconfig: " + kTooLarge + suffix("{A}/endless"), "1",
                    "Skyvane retrieve error- HTTP error: The file is larger than the"},
        HostileCase{"FiveHundredMegabytesWithTheDefaultLimit", "{A}/big/524288000",
                    skv::TransferLimits{}, "HTTPERROR",
                    "Getconfig: " + kTooLarge + suffix("{A}/big/524288000"), "1",
                    "Skyvane retrieve error- HTTP error: The file is larger than the"},
        HostileCase{
            "AnswerThatIsNotHttp", "{A}/not-http", testLimits(), "HTTPERROR",
            "Getconfig: HTTP error: The server's answer is not HTTP" + suffix("{A}/not-http"), "1",
            "Skyvane retrieve error- HTTP error: The server's answer is not "},
        HostileCase{"RedirectionToAnotherPort", "{A}/redirect-to/{PB}/host-check", testLimits(),
                    "OK", "File retrieved from host.", "0", "Skyvane"},
        HostileCase{"BlankInTheAddress", "{A}/sat image.gif", testLimits(), "HTTPERROR",
                    "Getconfig: " + kBadAddress + suffix("{A}/sat image.gif"), "1",
                    "Skyvane retrieve error- HTTP error: The address is not a valid "},
        HostileCase{"PortAbove65535", "http://127.0.0.1:70000/sat.gif", testLimits(), "HTTPERROR",
                    "Getconfig: " + kBadAddress + suffix("http://127.0.0.1:70000/sat.gif"), "1",
                    "Skyvane retrieve error- HTTP error: The address is not a valid "},
        HostileCase{"LineBreakInTheAddress", "{A}/sat.gif\r\nX-Injected: 1", testLimits(),
                    "HTTPERROR", "Getconfig: " + kBadAddress + suffix("{A}/sat.gif  X-Injected: 1"),
                    "1", "Skyvane retrieve error- HTTP error: The address is not a valid "},
        HostileCase{"PasswordWithAHashInTheAddress", "http://bob:s3cret#PW@127.0.0.1:1/sat.gif",
                    testLimits(), "HTTPERROR",
                    "Getconfig: " + kBadAddress + suffix("http://***@127.0.0.1:1/sat.gif"), "1",
                    "Skyvane retrieve error- HTTP error: The address is not a valid "}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
