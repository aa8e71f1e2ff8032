#include "skv/app/limits_file.h"

#include <charconv>
#include <cstring>
#include <string>

#include "skv/core/outside_text.h"
#include "skv/core/setting_lines.h"

namespace skv {

namespace {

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
    forEachSettingLine(
        text, complaints,
        [&limits](const std::string& where, std::string_view name,
                  std::string_view value) -> std::optional<std::string> {
            const LimitSetting* setting = settingNamed(name);
            if (setting == nullptr)
                return where + "unknown setting \"" + blankControlCharacters(name) + "\"";
            std::uint64_t n = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || ptr != value.data() + value.size() || n < setting->lowest ||
                n > setting->highest) {
                return where + std::string(setting->name) + " must be a whole number from " +
                       std::to_string(setting->lowest) + " to " + std::to_string(setting->highest) +
                       ", not \"" + blankControlCharacters(value) + "\"";
            }
            limits.*(setting->field) = n;
            return std::nullopt;
        });
    return limits;
}

std::string limitsFilePath(const char* xdgConfigHome, const char* home) {
    return userSettingsFilePath(xdgConfigHome, home, "limits.conf");
}

ProgramLimits readLimitsFile(const std::string& path) {
    const std::optional<std::string> text =
        readSettingLinesFile(path, "limits file", "default limits");
    if (!text)
        return {};
    std::vector<std::string> complaints;
    const ProgramLimits limits = parseLimits(*text, complaints);
    reportSettingComplaints(path, complaints);
    return limits;
}

}  // namespace skv
