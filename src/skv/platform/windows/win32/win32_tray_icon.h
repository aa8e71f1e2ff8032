#pragma once
// The notification-area icon over Shell_NotifyIconW, on the hidden window.
// The picture is loaded from its .ico file on every call (LoadImageW,
// LR_LOADFROMFILE); a file that is missing or not an icon gives an entry
// without a picture. The tooltip is cut to 63 characters. The icon is added
// again when Explorer announces a new taskbar ("TaskbarCreated"), and an add
// that fails while there is no taskbar yet is retried every second. The
// right button's release over the icon asks for the menu; a click on the
// notification balloon runs the notification's command.

#include <functional>
#include <string>

#include "skv/app/program_ports.h"
#include "skv/app/tray_icon.h"
#include "skv/platform/windows/win32/hidden_window.h"

namespace skv {

class Win32TrayIcon : public TrayIcon, public TrayNotifier {
  public:
    explicit Win32TrayIcon(HiddenWindow& window);
    ~Win32TrayIcon() override;

    void add(const std::string& iconFile, const std::string& tooltip) override;
    void modify(const std::string& iconFile, const std::string& tooltip) override;
    void remove() override;
    void hideWindow() override;
    void notify(const std::string& title, const std::string& text,
                std::function<void()> clicked) override;

    // What the right button over the icon runs.
    void onMenuRequested(std::function<void()> request) { menuRequested_ = std::move(request); }

    // True while the icon is in the notification area.
    bool shown() const { return shown_; }
    // True while the icon shows a picture (its file could be loaded).
    bool hasPicture() const { return icon_ != nullptr; }
    const std::wstring& tooltip() const { return tooltip_; }
    // The tooltip as the notification area gets it: at most 63 UTF-16 units,
    // never half a surrogate pair.
    static std::wstring cutTooltip(const std::string& tooltip);

  private:
    std::optional<LRESULT> handle(UINT message, WPARAM w, LPARAM l);
    // Loads the picture and tooltip; gives the picture they replace.
    HICON load(const std::string& iconFile, const std::string& tooltip);
    bool send(DWORD command);
    // NIM_ADD now, or the retry timer when there is no notification area.
    void tryAdd();
    // Shows the loaded picture and tooltip, then destroys the old picture.
    void show(HICON old);

    HiddenWindow& window_;
    UINT taskbarCreated_;
    HICON icon_ = nullptr;
    std::wstring tooltip_;
    bool wanted_ = false;  // added and not removed since
    bool shown_ = false;
    std::function<void()> menuRequested_;
    std::function<void()> notificationClicked_;
};

}  // namespace skv
