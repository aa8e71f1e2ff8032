#include "skv/app/limits_file.h"

#include <charconv>
#include <cstring>
#include <iostream>

#include "files/bounded_read.h"
#include "skv/core/outside_text.h"

namespace skv {

namespace {

// A limits file is a few lines; more than this is not one.
constexpr std::size_t kMaxLimitsFileBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

struct LimitSetting {
    std::string_view name;
    std::uint64_t ProgramLimits::*field;
    std::uint64_t lowest;
    std::uint64_t highest;
};

constexpr LimitSetting kSettings[] = {
    {"max_picture_megapixels", &ProgramLimits::maxPictureMegapixels, 1,
     kHighestMaxPictureMegapixels},
    {"max_transfer_seconds", &ProgramLimits::maxTransferSeconds, 1, kHighestMaxTransferSeconds},
    {"max_download_mib", &ProgramLimits::maxDownloadMib, 1, kHighestMaxDownloadMib},
};

const LimitSetting* settingNamed(std::string_view name) {
    for (const LimitSetting& setting : kSettings)
        if (setting.name == name)
            return &setting;
    return nullptr;
}

}  // namespace

ProgramLimits parseLimits(std::string_view text, std::vector<std::string>& complaints) {
    ProgramLimits limits;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            complaints.push_back(where + "expected \"name = value\"");
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const LimitSetting* setting = settingNamed(name);
        if (setting == nullptr) {
            complaints.push_back(where + "unknown setting \"" + blankControlCharacters(name) +
                                 "\"");
            continue;
        }
        std::uint64_t n = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || ptr != value.data() + value.size() || n < setting->lowest ||
            n > setting->highest) {
            complaints.push_back(where + std::string(setting->name) +
                                 " must be a whole number from " + std::to_string(setting->lowest) +
                                 " to " + std::to_string(setting->highest) + ", not \"" +
                                 blankControlCharacters(value) + "\"");
            continue;
        }
        limits.*(setting->field) = n;
    }
    return limits;
}

std::string limitsFilePath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/skyvane/limits.conf";
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/skyvane/limits.conf";
    return {};
}

ProgramLimits readLimitsFile(const std::string& path) {
    const files::BoundedRead read = files::readRegularFileAtMost(path, kMaxLimitsFileBytes + 1);
    switch (read.status) {
        case files::ReadStatus::Missing:
            return {};
        case files::ReadStatus::NotRegular:
            std::cerr << "skv: " << path << " is not a regular file; using the default limits\n";
            return {};
        case files::ReadStatus::OpenFailed:
        case files::ReadStatus::ReadFailed:
            std::cerr << "skv: " << path << " cannot be read (" << read.error.message()
                      << "); using the default limits\n";
            return {};
        case files::ReadStatus::Read:
            break;
    }
    const std::string& text = read.bytes;
    if (text.size() > kMaxLimitsFileBytes) {
        std::cerr << "skv: " << path << " is larger than " << kMaxLimitsFileBytes / 1024
                  << " KiB, which no limits file is; using the default limits\n";
        return {};
    }
    std::vector<std::string> complaints;
    const ProgramLimits limits = parseLimits(text, complaints);
    for (const std::string& complaint : complaints)
        std::cerr << "skv: " << path << ", " << complaint << "; using the default\n";
    return limits;
}

}  // namespace skv
