#pragma once
// Timer1 of the main window over QTimer.

#include <QTimer>

#include "skv/core/ports.h"

namespace skv {

class QtUpdateTimer : public UpdateTimer {
  public:
    // Disabled, with the interval of 60000 ms the window is built with.
    QtUpdateTimer();

    void setInterval(int ms) override { timer_.setInterval(ms); }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return timer_.isActive(); }

    // The QTimer whose timeout is the tick.
    QTimer& qtimer() { return timer_; }

  private:
    QTimer timer_;
};

}  // namespace skv
