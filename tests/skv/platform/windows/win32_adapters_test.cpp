// The Win32 window-system adapters on the hidden window, under Wine: the
// timer's ticks through the message pump, commands run later, message boxes
// answered from another thread, the tray icon's picture, tooltip and clicks.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "skv/platform/windows/wide_text.h"
#include "skv/platform/windows/win32/hidden_window.h"
#include "skv/platform/windows/win32/win32_dialogs.h"
#include "skv/platform/windows/win32/win32_event_pump.h"
#include "skv/platform/windows/win32/win32_tray_icon.h"
#include "skv/platform/windows/win32/win32_update_timer.h"

namespace {

// Pumps until `done` or five seconds have passed.
template <typename Done>
bool pumpUntil(skv::EventPump& pump, Done done) {
    // The steady clock does not follow changes of the system time, so a reset clock neither cuts
    // the five seconds short nor stretches them. An event that does not come ends in a failed
    // expectation, not in an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) pump.waitForEvents(20);
    // Asked once more after the loop, so that an event handled in the last wait counts even if the
    // deadline passed meanwhile.
    return done();
}

TEST(Win32UpdateTimer, TicksOnlyWhileEnabled) {
    skv::HiddenWindow window;
    skv::Win32EventPump pump;
    skv::Win32UpdateTimer timer(window);
    int ticks = 0;
    timer.onTick([&] { ++ticks; });
    EXPECT_FALSE(timer.isEnabled());
    timer.setInterval(10);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    // Two ticks, not one, show that the timer repeats.
    EXPECT_TRUE(pumpUntil(pump, [&] { return ticks >= 2; })) << ticks;

    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    // Read with no pumping since the timer was disabled, so a tick left in the queue or a timer
    // still running would raise the count during the ten waits below.
    const int stopped = ticks;
    for (int i = 0; i < 10; ++i) pump.waitForEvents(10);
    EXPECT_EQ(ticks, stopped);
}

TEST(Win32EventPump, RunsLaterCommandsInOrderAndKeepsTheQuitMessage) {
    skv::HiddenWindow window;
    skv::Win32EventPump pump;
    std::string order;
    window.later([&] { order += "a"; });
    window.later([&] { order += "b"; });
    EXPECT_EQ(order, "");  // not while the current message runs
    ::PostQuitMessage(7);
    // Both calls run with the quit message already pending. A pump that put it back the first time
    // but lost it the second would fail the check below.
    pump.processPendingEvents();
    pump.processPendingEvents();
    EXPECT_EQ(order, "ab");
    // The outer loop still finds the quit message and its code.
    MSG message{};
    // PM_REMOVE takes the message off the thread, so that it cannot end a message loop of a later
    // test in the same process.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

// Answers the next message box titled `title` with the button `id`, and
// reads its text.
class BoxAnswerer {
  public:
    // The thread starts before the caller shows the box, because messageBox blocks the caller
    // until a button is pressed.
    BoxAnswerer(std::wstring title, int id)
        : thread_([this, title = std::move(title), id] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              HWND box = nullptr;
              while (box == nullptr && std::chrono::steady_clock::now() < deadline) {
                  // #32770 is the window class of system dialogs. The search covers the top-level
                  // windows of the whole desktop, so the title must be one that no other open box
                  // has.
                  box = ::FindWindowW(L"#32770", title.c_str());
                  if (box == nullptr)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              // With no box found in time, text_ stays empty and the test's comparison of the text
              // fails.
              if (box == nullptr)
                  return;
              wchar_t buffer[256] = {};
              ::GetDlgItemTextW(box, 0xffff, buffer, 256);  // the text's control
              // Stored before the button is posted, and read by text() after the join, so the two
              // threads need no lock.
              text_ = buffer;
              ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(id), 0);
          }) {}
    ~BoxAnswerer() { thread_.join(); }
    std::wstring text() {
        thread_.join();
        // Joining a thread twice throws std::system_error. The empty thread gives the destructor,
        // or a second call of text(), something to join.
        thread_ = std::thread([] {});
        return text_;
    }

  private:
    // Must stay above thread_: members are constructed in the order of their declaration, and the
    // thread writes here as soon as it runs.
    std::wstring text_;
    std::thread thread_;
};

struct BoxCase {
    skv::BoxButtons buttons;
    int button;  // the button pressed
    int answer;  // what the port answers
};

TEST(Win32Dialogs, AnswersWithTheButtonPressedAndShowsTheText) {
    skv::HiddenWindow window;
    skv::Win32Dialogs dialogs(window.handle());
    const BoxCase cases[] = {
        {skv::BoxButtons::RetryCancel, IDRETRY, skv::kBoxRetry},
        {skv::BoxButtons::RetryCancel, IDCANCEL, skv::kBoxCancel},  // also Escape, close
        {skv::BoxButtons::Ok, IDOK, skv::kBoxOk},
    };
    int n = 0;
    for (const BoxCase& c : cases) {
        // The number keeps the titles apart ("Skyvane box 1", "Skyvane box 2"), so an answerer
        // cannot pick up the box of the case before.
        const std::string title = "Skyvane box " + std::to_string(++n);
        BoxAnswerer answerer(skv::wideFromUtf8(title), c.button);
        EXPECT_EQ(
            dialogs.messageBox("Zoë's picture, line 1", title, skv::BoxIcon::Warning, c.buttons),
            c.answer)
            << title;
        EXPECT_EQ(answerer.text(), L"Zo\u00eb's picture, line 1") << title;
    }
}

TEST(Win32Dialogs, StyleHasTheIconAndButtonsAsked) {
    using skv::BoxButtons;
    using skv::BoxIcon;
    const UINT retry = skv::Win32Dialogs::style(BoxIcon::Critical, BoxButtons::RetryCancel);
    EXPECT_EQ(retry & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));
    // MB_DEFBUTTON1 is zero, as is MB_OK below, so these checks show that no other bit of the
    // group is set.
    EXPECT_EQ(retry & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON1));  // Retry
    EXPECT_EQ(retry & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(skv::Win32Dialogs::style(BoxIcon::Warning, BoxButtons::Ok) & MB_ICONMASK,
              static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(skv::Win32Dialogs::style(BoxIcon::Information, BoxButtons::Ok) & MB_ICONMASK,
              static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(skv::Win32Dialogs::style(BoxIcon::None, BoxButtons::Ok) & (MB_ICONMASK | MB_TYPEMASK),
              static_cast<UINT>(MB_OK));
}

// The limit counts UTF-16 units after the conversion, not bytes. In the third case 62 letters and
// a pair make 64 units; a plain cut at 63 would leave half of the pair, so 62 remain.
TEST(Win32TrayIcon, TooltipIsCutAt63UnitsNeverInsideAPair) {
    EXPECT_EQ(skv::Win32TrayIcon::cutTooltip(std::string(63, 'a')), std::wstring(63, L'a'));
    EXPECT_EQ(skv::Win32TrayIcon::cutTooltip(std::string(64, 'a')), std::wstring(63, L'a'));
    // U+1F600 takes two units: at units 63 and 64 it goes whole.
    EXPECT_EQ(skv::Win32TrayIcon::cutTooltip(std::string(62, 'a') + "\xF0\x9F\x98\x80"),
              std::wstring(62, L'a'));
    EXPECT_EQ(skv::Win32TrayIcon::cutTooltip("Skyvane status - OK"), L"Skyvane status - OK");
}

TEST(Win32TrayIcon, LoadsThePictureFromItsFileOnEveryCall) {
    skv::HiddenWindow window;
    skv::Win32TrayIcon tray(window);
    const std::string good = SKYVANE_SOURCE_DIR "/assets/goodcloud.ico";
    tray.add(good, std::string(70, 'x'));
    EXPECT_TRUE(tray.hasPicture());
    EXPECT_EQ(tray.tooltip(), std::wstring(63, L'x'));
    // A file that cannot be loaded takes the old picture away, but the new tooltip must still be
    // set.
    tray.modify(SKYVANE_SOURCE_DIR "/assets/missing.ico", "Skyvane status - Failed");
    EXPECT_FALSE(tray.hasPicture());  // an entry without a picture
    EXPECT_EQ(tray.tooltip(), L"Skyvane status - Failed");
    // A good file after the missing one shows that the failure does not stick.
    tray.modify(SKYVANE_SOURCE_DIR "/assets/badcloud.ico", "Skyvane status - Failed");
    EXPECT_TRUE(tray.hasPicture());
    tray.remove();
    EXPECT_FALSE(tray.shown());
}

TEST(Win32TrayIcon, RightButtonAsksForTheMenuAndBalloonClickRunsOnce) {
    skv::HiddenWindow window;
    skv::Win32TrayIcon tray(window);
    int menus = 0;
    tray.onMenuRequested([&] { ++menus; });
    // Plays the shell's part: the mouse message travels in lParam. SendMessageW runs the window
    // procedure before it returns, so the counters can be read at once without pumping.
    const auto trayMessage = [&](UINT mouse) {
        ::SendMessageW(window.handle(), skv::trayCallbackMessage(), 1, mouse);
    };
    trayMessage(WM_RBUTTONDOWN);
    trayMessage(WM_LBUTTONUP);
    // Neither the press of the right button nor a left click opens the menu; the release of the
    // right button does.
    EXPECT_EQ(menus, 0);
    trayMessage(WM_RBUTTONUP);
    EXPECT_EQ(menus, 1);

    int clicks = 0;
    tray.notify("Skyvane", "text", [&] { ++clicks; });
    trayMessage(NIN_BALLOONUSERCLICK);
    // The second click must find no handler left, so the count stays at one.
    trayMessage(NIN_BALLOONUSERCLICK);
    // Without the icon in a notification area there is no balloon to click.
    EXPECT_EQ(clicks, tray.shown() ? 1 : 0);
}

}  // namespace
