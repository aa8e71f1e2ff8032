// skv's Win32 shell under Wine: the tray menu's entries and commands, the
// right button over the tray icon opening that menu from the message loop,
// and the end of the loop. HTTP, look-up, pictures and the address dialog
// are the tests' fakes (Windows has no adapters of its own for them yet).

#include "skv/windows/win32_tray_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "skv/app/program_fakes.h"
#include "skv/app/update/update_fakes.h"
#include "skv/platform/windows/win32/hidden_window.h"
#include "skv/retrieval/fake_http_component.h"

namespace {

TEST(TrayMenu, HasTheFourEntriesInOrderWithTheirCommands) {
    skv::TrayMenu menu;
    const struct {
        const wchar_t* text;
        skv::MenuCommand command;
    } expected[] = {
        {L"Change Satellite URLs", skv::MenuCommand::ChangeSatelliteUrls},
        {L"Force Update", skv::MenuCommand::ForceUpdate},
        {L"Quit", skv::MenuCommand::Quit},
        {L"End Skyvane", skv::MenuCommand::EndSkyvane},
    };
    ASSERT_EQ(::GetMenuItemCount(menu.handle()), 4);
    for (int i = 0; i < 4; ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu.handle(), static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, expected[i].text);
        const UINT id = ::GetMenuItemID(menu.handle(), i);
        EXPECT_EQ(skv::TrayMenu::commandOf(id), expected[i].command) << i;
    }
    EXPECT_EQ(skv::TrayMenu::commandOf(0), std::nullopt);  // the menu closed unchosen
}

struct Provided {
    skvtest::Journal journal;
    skvtest::Events events;
    skvtest::FakeHttpComponent http;
    skvtest::FakeLookup lookup{journal};
    skvtest::FakePictures pictures{events};
    skv::ProvidedAdapters adapters() { return {http, lookup, pictures}; }
};

// Waits up to ten seconds for a visible popup menu of this process.
HWND waitForPopupMenu() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        HWND menu = ::FindWindowW(L"#32768", nullptr);
        if (menu != nullptr && ::IsWindowVisible(menu))
            return menu;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

TEST(Win32TrayWindow, RightButtonOpensTheMenuAndCloseEndsTheLoop) {
    Provided provided;
    skv::Win32TrayWindow skvfrm(provided.adapters());
    EXPECT_EQ(skvfrm.lblProgress(), "Progress");
    const HWND window = skvfrm.adapters().window().handle();

    std::atomic<bool> menuSeen = false;
    std::thread user([&] {
        if (::waitForPopupMenu() != nullptr) {
            menuSeen = true;
            // Closes the menu without a choice, as a click elsewhere does.
            ::PostMessageW(window, WM_CANCELMODE, 0, 0);
        }
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    });
    ::PostMessageW(window, skv::trayCallbackMessage(), 1, WM_RBUTTONUP);
    const int code = skvfrm.run();
    user.join();
    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(code, 0);
}

}  // namespace
