#pragma once
// Fakes of the window-system ports for logic tests: a clock that the test
// sets, a scripted dialog that answers from a queue and records what it was
// shown, and an event pump that counts its calls and advances the clock.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "skv/core/ports.h"

namespace skvtest {

class FakeClock : public skv::Clock {
  public:
    skv::LocalDateTime current{2008, 3, 7, 15, 5, 9, 0};
    std::uint32_t ticks = 1000;

    skv::LocalDateTime now() const override { return current; }
    std::uint32_t tickCount() const override { return ticks; }

    // Moves the wall clock and the tick counter forward together (no day
    // roll-over beyond midnight is needed by the tests that use it).
    void advanceMs(int ms) {
        ticks += static_cast<std::uint32_t>(ms);
        long total = ((current.hour * 60L + current.minute) * 60 + current.second) * 1000 +
                     current.millisecond + ms;
        total %= 24L * 3600 * 1000;
        current.millisecond = static_cast<int>(total % 1000);
        total /= 1000;
        current.second = static_cast<int>(total % 60);
        total /= 60;
        current.minute = static_cast<int>(total % 60);
        current.hour = static_cast<int>(total / 60);
    }
};

struct ShownBox {
    std::string text;
    std::string title;
    skv::BoxIcon icon;
    skv::BoxButtons buttons;
};

class ScriptedDialogs : public skv::Dialogs {
  public:
    std::deque<int> answers;  // answered in order; kBoxOk / kBoxCancel when empty
    std::vector<ShownBox> shown;
    int pointerResets = 0;

    int messageBox(const std::string& text, const std::string& title, skv::BoxIcon icon,
                   skv::BoxButtons buttons) override {
        shown.push_back({text, title, icon, buttons});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == skv::BoxButtons::Ok ? skv::kBoxOk : skv::kBoxCancel;
    }
    void resetMousePointer() override { ++pointerResets; }
};

class CountingPump : public skv::EventPump {
  public:
    explicit CountingPump(FakeClock* clock = nullptr, int msPerWait = 0)
        : clock_(clock), msPerWait_(msPerWait) {}
    int processed = 0;
    int waits = 0;
    long waitedMs = 0;

    void processPendingEvents() override { ++processed; }
    void waitForEvents(int maxMs) override {
        ++waits;
        const int step = msPerWait_ > 0 ? msPerWait_ : maxMs;
        waitedMs += step;
        if (clock_ != nullptr)
            clock_->advanceMs(step);
    }

  private:
    FakeClock* clock_;
    int msPerWait_;
};

}  // namespace skvtest
