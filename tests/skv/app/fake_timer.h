#pragma once
// The update timer of the tests: remembers its interval and whether it
// runs, counts interval changes and writes each call into a journal
// ("timer.interval <ms>", "timer.enable", "timer.disable"), so tests can
// check the order of things.

#include <string>
#include <vector>

#include "skv/core/ports.h"

namespace skvtest {

struct TimerState {
    int interval = 0;
    bool enabled = false;
};

// As a program's window makes it: not running yet.
inline constexpr TimerState kStoppedTimer{0, false};
// As the update cycle finds it once skv runs: ticking every minute.
inline constexpr TimerState kRunningTimer{60000, true};

class FakeTimer : public skv::UpdateTimer {
  public:
    explicit FakeTimer(std::vector<std::string>& journal, TimerState start = kStoppedTimer)
        : interval(start.interval), enabled(start.enabled), journal_(journal) {}

    int interval;
    bool enabled;
    int intervalSets = 0;

    void setInterval(int ms) override {
        interval = ms;
        ++intervalSets;
        journal_.push_back("timer.interval " + std::to_string(ms));
    }
    void setEnabled(bool on) override {
        enabled = on;
        journal_.push_back(on ? "timer.enable" : "timer.disable");
    }
    bool isEnabled() const override { return enabled; }

  private:
    std::vector<std::string>& journal_;
};

}  // namespace skvtest
