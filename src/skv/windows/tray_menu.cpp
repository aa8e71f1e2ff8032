/*
 * Builds the popup menu from one table of identifier, text and command, and turns the user's pick
 * back into a command through the same table, so an entry added there is both shown and answered.
 */
#include "skv/windows/tray_menu.h"

#include <stdexcept>

namespace skv {

namespace {

struct Entry {
    UINT id;
    const wchar_t* text;
    MenuCommand command;
};

// The entries of mnutray: cdurl, fu, quitit, exitit.
constexpr Entry kEntries[] = {
    {1, L"Change Satellite URLs", MenuCommand::ChangeSatelliteUrls},
    {2, L"Force Update", MenuCommand::ForceUpdate},
    {3, L"Quit", MenuCommand::Quit},
    {4, L"End Skyvane", MenuCommand::EndSkyvane},
};

}  // namespace

TrayMenu::TrayMenu() : menu_(::CreatePopupMenu()) {
    if (menu_ == nullptr)
        throw std::runtime_error("the tray menu cannot be made");
    for (const Entry& entry : kEntries) ::AppendMenuW(menu_, MF_STRING, entry.id, entry.text);
}

TrayMenu::~TrayMenu() {
    ::DestroyMenu(menu_);
}

std::optional<MenuCommand> TrayMenu::commandOf(UINT id) {
    for (const Entry& entry : kEntries) {
        if (entry.id == id)
            return entry.command;
    }
    return std::nullopt;
}

std::optional<MenuCommand> TrayMenu::choose(HWND owner, POINT where) {
    // Without the window in front the menu would not close on a click elsewhere.
    ::SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call wait and return the chosen identifier, or 0 when the menu is
    // dismissed. No entry may use 0, since commandOf() has to find nothing for it.
    const UINT id =
        static_cast<UINT>(::TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                           where.x, where.y, 0, owner, nullptr));
    ::PostMessageW(owner, WM_NULL, 0, 0);
    return commandOf(id);
}

}  // namespace skv
