#include "system_clock.h"

#include <QLocale>
#include <QString>
#include <ctime>

namespace skv {

namespace {

// The first character of a format that is neither a field letter nor blank.
std::string firstSeparator(const QString& format, const char* fallback) {
    bool quoted = false;
    for (const QChar c : format) {
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter() || c.isSpace())
            continue;
        return QString(c).toStdString();
    }
    return fallback;
}

}  // namespace

LocalDateTime SystemClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(ts.tv_nsec / 1000000)};
}

std::uint32_t SystemClock::tickCount() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000U +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000U;
    return static_cast<std::uint32_t>(ms);
}

DateTimeSeparators localeDateTimeSeparators() {
    const QLocale locale;  // the system locale unless the program chose another
    return {firstSeparator(locale.dateFormat(QLocale::ShortFormat), "/"),
            firstSeparator(locale.timeFormat(QLocale::ShortFormat), ":")};
}

}  // namespace skv
