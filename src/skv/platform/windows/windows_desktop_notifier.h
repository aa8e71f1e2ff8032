#pragma once
// The desktop notifier on Windows: Explorer's taskbar always has a
// notification area, so the notice about a missing one is never needed.

#include "skv/app/program_ports.h"

namespace skv {

class WindowsDesktopNotifier : public DesktopNotifier {
  public:
    bool needed() const override { return false; }
    void show(const DesktopNotice&, std::function<void()>,
              std::function<void(const std::string& why)> failed) override {
        failed("the taskbar's notification area shows Skyvane's icon instead");
    }
};

}  // namespace skv
