#include "skv_status_text.h"

namespace skv {

namespace {

std::string count(std::int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
}

}  // namespace

std::string agoText(std::int64_t seconds) {
    if (seconds < 60)
        return "just now";
    if (seconds < 60 * 60)
        return count(seconds / 60, "minute");
    if (seconds < 48 * 60 * 60)
        return count(seconds / (60 * 60), "hour");
    return count(seconds / (24 * 60 * 60), "day");
}

SkvStatusTexts describeSkvStatus(const SkvStatusReport& report) {
    SkvStatusTexts texts;
    if (!report.running) {
        texts.running = "Skyvane is not running.";
        if (!report.problem.empty())
            texts.running += " " + report.problem;
        return texts;
    }
    texts.commandsPossible = true;
    texts.running = "Skyvane is running.";
    if (!report.status) {
        if (!report.problem.empty())
            texts.running += " " + report.problem;
        return texts;
    }
    const SkvStatus& status = *report.status;
    texts.lastUpdate = status.lastUpdate.empty()
                           ? "No update yet."
                           : "Last update " + status.lastUpdate + ": " + status.statusText;
    texts.picture = status.pictureAgeSeconds
                        ? "The picture arrived " + agoText(*status.pictureAgeSeconds) + "."
                        : "No picture has arrived yet.";
    return texts;
}

}  // namespace skv
