#pragma once
// The small "name = value" files of ours in the user's configuration folder
// (limits.conf, view.conf): where they are, how they are read (a regular
// file of a few lines, bounded) and how their lines are split. Each file's
// own settings and values stay with its reader; what is wrong is said in a
// sentence and the defaults are kept.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// A settings file of ours is a few lines; more than this is not one.
inline constexpr std::size_t kMaxSettingLinesBytes = 64 * 1024;

// $XDG_CONFIG_HOME/skyvane/NAME, else $HOME/.config/skyvane/NAME; empty when
// neither names an absolute folder.
std::string userSettingsFilePath(const char* xdgConfigHome, const char* home,
                                 std::string_view fileName);

// Receives one "name = value" line, both trimmed; `where` is "line N: ".
// Returns a complaint about the value, or nothing when it was taken.
using SettingLine = std::function<std::optional<std::string>(
    const std::string& where, std::string_view name, std::string_view value)>;

// Splits text into lines, skips blank lines and '#' comments, and hands each
// "name = value" line to `take`; a line without '=' and every complaint go
// to `complaints`.
void forEachSettingLine(std::string_view text, std::vector<std::string>& complaints,
                        const SettingLine& take);

// The whole text of a settings file, or nothing (defaults) when it is
// missing, not a regular file, unreadable or too large; each of the last
// three is said on the diagnostics port as "skv: PATH ...; using the
// DEFAULTS", where `kind` names the file ("limits file") and `defaults` what
// is used instead ("default limits").
std::optional<std::string> readSettingLinesFile(const std::string& path, const std::string& kind,
                                                const std::string& defaults);

// Says each complaint about the file at path: "skv: PATH, COMPLAINT; using
// the default".
void reportSettingComplaints(const std::string& path, const std::vector<std::string>& complaints);

}  // namespace skv
