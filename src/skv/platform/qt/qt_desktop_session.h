#pragma once
// The desktop session over Qt: whether a notification area runs, starting
// Skyvane Settings from the program's folder, and commands run from the
// event loop of the main window, at once or after a delay.

#include "skv/app/program_ports.h"

class QObject;

namespace skv {

class QtDesktopSession : public DesktopSession {
  public:
    // Commands handed to later() go with `owner`.
    explicit QtDesktopSession(QObject& owner) : owner_(owner) {}
    bool trayHostPresent() override;
    LaunchReport startSettings() override;
    void later(std::function<void()> command) override;
    void after(int milliseconds, std::function<void()> command) override;

  private:
    QObject& owner_;
};

}  // namespace skv
