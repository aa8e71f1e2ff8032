#pragma once
// Timer1 of the main window over SetTimer on the hidden window: each
// WM_TIMER of its own id is a tick, handed to the tick callback.

#include <functional>

#include "skv/core/ports.h"
#include "skv/platform/windows/win32/hidden_window.h"

namespace skv {

class Win32UpdateTimer : public UpdateTimer {
  public:
    // Disabled, with the interval of 60000 ms the window is built with.
    explicit Win32UpdateTimer(HiddenWindow& window);
    ~Win32UpdateTimer() override;

    void setInterval(int ms) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }

    // What a tick runs.
    void onTick(std::function<void()> tick) { tick_ = std::move(tick); }

  private:
    void arm();

    HiddenWindow& window_;
    std::function<void()> tick_;
    int intervalMs_ = 60000;
    bool enabled_ = false;
};

}  // namespace skv
