#pragma once
// A clock on a full calendar (days and years roll over at midnight) whose
// tick counter can be kept still, and an event pump that moves it on by the
// time it is asked to wait.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>

#include "skv/core/ports.h"

namespace skvtest {

class CalendarClock : public skv::Clock {
  public:
    long long epochMs = 0;
    std::uint32_t ticks = 4000;
    bool ticksFrozen = false;

    skv::LocalDateTime now() const override {
        const std::time_t secs = static_cast<std::time_t>(epochMs / 1000);
        std::tm tm{};
#ifdef _WIN32
        gmtime_s(&tm, &secs);
#else
        gmtime_r(&secs, &tm);
#endif
        return {tm.tm_year + 1900,
                tm.tm_mon + 1,
                tm.tm_mday,
                tm.tm_hour,
                tm.tm_min,
                tm.tm_sec,
                static_cast<int>(epochMs % 1000)};
    }
    std::uint32_t tickCount() const override {
        return ticks;
    }
    void advance(int ms) {
        epochMs += ms;
        if (!ticksFrozen)
            ticks += static_cast<std::uint32_t>(ms);
    }
};

class AdvancingPump : public skv::EventPump {
  public:
    explicit AdvancingPump(CalendarClock& clock) : clock_(clock) {}
    int processed = 0;
    int waits = 0;
    long waitedMs = 0;
    int maxWait = 0;
    std::function<void()> onWait;

    void processPendingEvents() override { ++processed; }
    void waitForEvents(int maxMs) override {
        ++waits;
        waitedMs += maxMs;
        maxWait = std::max(maxWait, maxMs);
        clock_.advance(maxMs);
        if (onWait)
            onWait();
    }

  private:
    CalendarClock& clock_;
};

}  // namespace skvtest
