/*
 * Keeps one notification area icon in step with what the program asks for. `wanted_` records that
 * an icon was asked for and `shown_` that the notification area accepted it; while the first holds
 * without the second, a timer tries the add again. add() and modify() load the picture, then let
 * show() choose between adding and changing. The listener on the hidden window brings in
 * Explorer's restart, the retry timer, right clicks and balloon clicks.
 */
#include "skv/platform/windows/win32/win32_tray_icon.h"

#include <shellapi.h>

#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT_PTR kRetryTimerId = 2;
constexpr UINT kRetryMs = 1000;
constexpr std::size_t kTooltipLimit = 63;

NOTIFYICONDATAW iconData(HWND hwnd) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = kIconId;
    return data;
}

void copyText(wchar_t* target, std::size_t capacity, const std::wstring& text) {
    // Text too long for the array loses its end to leave room for the terminator: 70 units for an
    // array of 64 become 63.
    const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
    text.copy(target, n);
    target[n] = L'\0';
}

}  // namespace

Win32TrayIcon::Win32TrayIcon(HiddenWindow& window)
    : window_(window), taskbarCreated_(::RegisterWindowMessageW(L"TaskbarCreated")) {
    window_.listen([this](UINT message, WPARAM w, LPARAM l) { return handle(message, w, l); });
}

Win32TrayIcon::~Win32TrayIcon() {
    remove();
    if (icon_ != nullptr)
        ::DestroyIcon(icon_);
}

std::wstring Win32TrayIcon::cutTooltip(const std::string& tooltip) {
    std::wstring wide = wideFromUtf8(tooltip);
    if (wide.size() <= kTooltipLimit)
        return wide;
    std::size_t n = kTooltipLimit;
    // The cut must not split a surrogate pair: if unit 62 is a high surrogate, its partner at 63
    // would be lost, so 62 units are kept.
    if (IS_HIGH_SURROGATE(wide[n - 1]))
        --n;
    return wide.substr(0, n);
}

// Gives back the previous icon instead of destroying it, because the notification area may still
// show it; show() destroys it after the update.
HICON Win32TrayIcon::load(const std::string& iconFile, const std::string& tooltip) {
    HICON old = icon_;
    icon_ = static_cast<HICON>(::LoadImageW(nullptr, wideFromUtf8(iconFile).c_str(), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXSMICON),
                                            ::GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE));
    tooltip_ = cutTooltip(tooltip);
    return old;
}

bool Win32TrayIcon::send(DWORD command) {
    NOTIFYICONDATAW data = iconData(window_.handle());
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = trayCallbackMessage();
    data.hIcon = icon_;
    copyText(data.szTip, ARRAYSIZE(data.szTip), tooltip_);
    return ::Shell_NotifyIconW(command, &data) != FALSE;
}

// Setting a timer with the same id replaces it, so repeated failures keep one timer, firing every
// 1000 ms.
void Win32TrayIcon::tryAdd() {
    shown_ = send(NIM_ADD);
    if (shown_)
        ::KillTimer(window_.handle(), kRetryTimerId);
    else
        ::SetTimer(window_.handle(), kRetryTimerId, kRetryMs, nullptr);
}

void Win32TrayIcon::show(HICON old) {
    if (shown_)
        send(NIM_MODIFY);
    else if (wanted_)
        tryAdd();
    // Destroyed once the notification area holds the new picture.
    if (old != nullptr)
        ::DestroyIcon(old);
}

void Win32TrayIcon::add(const std::string& iconFile, const std::string& tooltip) {
    wanted_ = true;
    show(load(iconFile, tooltip));
}

void Win32TrayIcon::modify(const std::string& iconFile, const std::string& tooltip) {
    show(load(iconFile, tooltip));
}

void Win32TrayIcon::remove() {
    wanted_ = false;
    ::KillTimer(window_.handle(), kRetryTimerId);
    // Nothing is deleted when no icon is shown, so the destructor can call this after an earlier
    // remove().
    if (shown_) {
        NOTIFYICONDATAW data = iconData(window_.handle());
        ::Shell_NotifyIconW(NIM_DELETE, &data);
        shown_ = false;
    }
}

void Win32TrayIcon::hideWindow() {
    ::ShowWindow(window_.handle(), SW_HIDE);
}

void Win32TrayIcon::notify(const std::string& title, const std::string& text,
                           std::function<void()> clicked) {
    if (!shown_)
        return;  // a balloon needs the icon
    notificationClicked_ = std::move(clicked);
    NOTIFYICONDATAW data = iconData(window_.handle());
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    copyText(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), wideFromUtf8(title));
    copyText(data.szInfo, ARRAYSIZE(data.szInfo), wideFromUtf8(text));
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

std::optional<LRESULT> Win32TrayIcon::handle(UINT message, WPARAM w, LPARAM l) {
    if (message == taskbarCreated_) {
        // Explorer started (again): the old notification area is gone.
        shown_ = false;
        if (wanted_)
            tryAdd();
        return 0;
    }
    if (message == WM_TIMER && w == kRetryTimerId) {
        // A WM_TIMER already in the queue survives KillTimer, so a late one may find the icon
        // shown or no longer wanted.
        if (wanted_ && !shown_)
            tryAdd();
        else
            ::KillTimer(window_.handle(), kRetryTimerId);
        return 0;
    }
    if (message != trayCallbackMessage())
        return std::nullopt;
    switch (static_cast<UINT>(l)) {
        case WM_RBUTTONUP:
            if (menuRequested_)
                menuRequested_();
            break;
        case NIN_BALLOONUSERCLICK:
            if (notificationClicked_) {
                // Once: the command goes before it runs.
                std::function<void()> clicked = std::move(notificationClicked_);
                // A moved-from std::function has an unspecified state, so it is emptied outright;
                // a command that calls notify() can then set a new one.
                notificationClicked_ = nullptr;
                clicked();
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace skv
