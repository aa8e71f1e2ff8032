#pragma once
// "Run at login": the per-user autostart entry for skv. Off is written as an
// entry with Hidden=true, which also overrides a system-wide entry of the
// same name in /etc/xdg/autostart.

#include <string>

namespace skv {

// $XDG_CONFIG_HOME/autostart/skyvane.desktop (default ~/.config/autostart);
// the empty text when neither variable says where the user's home is.
std::string autostartEntryPath();

// The text of the entry that starts this skv program at login (on), or that
// hides any skyvane entry (off).
std::string autostartEntryText(const std::string& skvProgram, bool on);

// The Exec value for a program path, quoted as desktop entries require.
std::string desktopExecQuoted(const std::string& program);

// True when skv starts at login: the user's entry at `path` is not hidden,
// or, without one, a system-wide entry (XDG_CONFIG_DIRS) is not.
bool autostartEntryOn(const std::string& path);

// True when nothing needs writing: the user's entry is the one that would be
// written for `on`, or there is none and the system-wide entries agree.
bool autostartEntryCurrent(const std::string& path, const std::string& skvProgram, bool on);

// Writes the entry (creating the folder); the empty text or a sentence why not.
std::string writeAutostartEntry(const std::string& path, const std::string& skvProgram, bool on);

}  // namespace skv
