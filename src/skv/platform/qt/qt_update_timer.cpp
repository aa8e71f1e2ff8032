#include "qt_update_timer.h"

namespace skv {

QtUpdateTimer::QtUpdateTimer() {
    timer_.setInterval(60000);
    timer_.setTimerType(Qt::CoarseTimer);
}

void QtUpdateTimer::setEnabled(bool enabled) {
    // Enabling a running timer keeps its schedule, as a window timer does.
    if (enabled && !timer_.isActive()) {
        timer_.start();
    } else if (!enabled) {
        timer_.stop();
    }
}

}  // namespace skv
