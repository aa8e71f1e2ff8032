#include "picture_age.h"

#include <array>
#include <cctype>
#include <vector>

namespace skv {

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == '-' || c == '\t') {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

bool digits(const std::string& s, std::size_t minLen, std::size_t maxLen, int& value) {
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    value = 0;
    for (const char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int monthNumber(const std::string& s) {
    static const std::array<const char*, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (s == names[i])
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string plural(std::int64_t n, const char* unit) {
    return "taken " + std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
}

}  // namespace

std::optional<std::int64_t> parseHttpDate(const std::string& text) {
    if (text.size() > 64)
        return std::nullopt;
    int day = -1, month = 0, year = -1, hour = -1, minute = -1, second = -1;
    for (const std::string& w : words(text)) {
        int v = 0;
        if (w.size() == 8 && w[2] == ':' && w[5] == ':') {
            if (!digits(w.substr(0, 2), 2, 2, hour) || !digits(w.substr(3, 2), 2, 2, minute) ||
                !digits(w.substr(6, 2), 2, 2, second))
                return std::nullopt;
        } else if (int m = monthNumber(w); m != 0) {
            month = m;
        } else if (digits(w, 4, 4, v)) {
            year = v;
        } else if (digits(w, 1, 2, v)) {
            // The day comes before a two-digit year in the old form.
            if (day < 0)
                day = v;
            else
                year = v < 70 ? 2000 + v : 1900 + v;
        }
    }
    if (day < 1 || day > 31 || month == 0 || year < 1970 || hour < 0 || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

std::string takenAgo(std::int64_t ageSeconds) {
    if (ageSeconds < -5 * 60)
        return "dated ahead of this computer's clock";
    if (ageSeconds < 60)
        return "taken just now";
    const std::int64_t minutes = ageSeconds / 60;
    if (minutes < 120)
        return plural(minutes, "minute");
    const std::int64_t hours = minutes / 60;
    if (hours < 48)
        return plural(hours, "hour");
    return plural(hours / 24, "day");
}

bool isStale(std::int64_t ageSeconds) {
    return ageSeconds > kStaleAfterSeconds;
}

}  // namespace skv
