#pragma once
// The tray menu mnutray on Windows: a popup menu of four entries, "Change
// Satellite URLs", "Force Update", "Quit" and "End Skyvane", opened at the
// mouse pointer. The owner window is brought to the front first and sent
// WM_NULL after, so that the menu closes when the user clicks elsewhere.

#include <windows.h>

#include <optional>

#include "skv/app/skv_program.h"

namespace skv {

class TrayMenu {
  public:
    TrayMenu();
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    HMENU handle() const { return menu_; }
    // Opens the menu at `where` and waits; the chosen entry, or nothing.
    std::optional<MenuCommand> choose(HWND owner, POINT where);
    // The command of a menu entry's identifier.
    static std::optional<MenuCommand> commandOf(UINT id);

  private:
    HMENU menu_;
};

}  // namespace skv
