#include "skv/core/setting_lines.h"

#include "files/bounded_read.h"
#include "runtime/diagnostics.h"

namespace skv {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}  // namespace

std::string userSettingsFilePath(const char* xdgConfigHome, const char* home,
                                 std::string_view fileName) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/skyvane/" + std::string(fileName);
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/skyvane/" + std::string(fileName);
    return {};
}

void forEachSettingLine(std::string_view text, std::vector<std::string>& complaints,
                        const SettingLine& take) {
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
        if (auto complaint =
                take(where, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))))
            complaints.push_back(std::move(*complaint));
    }
}

std::optional<std::string> readSettingLinesFile(const std::string& path, const std::string& kind,
                                                const std::string& defaults) {
    files::BoundedRead read = files::readRegularFileAtMost(path, kMaxSettingLinesBytes + 1);
    switch (read.status) {
        case files::ReadStatus::Missing:
            return std::nullopt;
        case files::ReadStatus::NotRegular:
            rt::report("skv: " + path + " is not a regular file; using the " + defaults);
            return std::nullopt;
        case files::ReadStatus::OpenFailed:
        case files::ReadStatus::ReadFailed:
            rt::report("skv: " + path + " cannot be read (" + read.error.message() +
                       "); using the " + defaults);
            return std::nullopt;
        case files::ReadStatus::Read:
            break;
    }
    if (read.bytes.size() > kMaxSettingLinesBytes) {
        rt::report("skv: " + path + " is larger than " +
                   std::to_string(kMaxSettingLinesBytes / 1024) + " KiB, which no " + kind +
                   " is; using the " + defaults);
        return std::nullopt;
    }
    return std::move(read.bytes);
}

void reportSettingComplaints(const std::string& path, const std::vector<std::string>& complaints) {
    for (const std::string& complaint : complaints)
        rt::report("skv: " + path + ", " + complaint + "; using the default");
}

}  // namespace skv
