#include "skv/platform/windows/win32/win32_update_timer.h"

namespace skv {

namespace {

constexpr UINT_PTR kTimer1Id = 1;

}  // namespace

Win32UpdateTimer::Win32UpdateTimer(HiddenWindow& window) : window_(window) {
    window_.listen([this](UINT message, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_TIMER || w != kTimer1Id)
            return std::nullopt;
        if (enabled_ && tick_)
            tick_();
        return 0;
    });
}

Win32UpdateTimer::~Win32UpdateTimer() {
    ::KillTimer(window_.handle(), kTimer1Id);
}

void Win32UpdateTimer::setInterval(int ms) {
    intervalMs_ = ms;
    // As with the Qt timer, a new interval restarts a running timer.
    if (enabled_)
        arm();
}

void Win32UpdateTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled)
        arm();
    else
        ::KillTimer(window_.handle(), kTimer1Id);
}

void Win32UpdateTimer::arm() {
    // SetTimer with the same id replaces the running timer.
    ::SetTimer(window_.handle(), kTimer1Id, static_cast<UINT>(intervalMs_ > 0 ? intervalMs_ : 1),
               nullptr);
}

}  // namespace skv
