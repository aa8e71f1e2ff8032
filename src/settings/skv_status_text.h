#pragma once
// The running skv's state as the settings window shows it, in plain
// sentences: whether it runs, its last update's time and outcome, and how
// long ago its picture arrived.

#include <cstdint>
#include <string>

#include "skv/app/instance_channel.h"

namespace skv {

struct SkvStatusTexts {
    std::string running;            // "Skyvane is running." or not, and why it cannot be asked
    std::string lastUpdate;         // the last update's time and outcome
    std::string picture;            // how long ago the picture arrived
    bool commandsPossible = false;  // "Update now" and "End Skyvane" can reach it
};

SkvStatusTexts describeSkvStatus(const SkvStatusReport& report);

// "just now", "1 minute ago", "12 minutes ago", "5 hours ago", "3 days ago".
std::string agoText(std::int64_t seconds);

}  // namespace skv
