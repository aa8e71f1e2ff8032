#pragma once
// "Run at login" on Linux: the per-user XDG autostart entry for skv. Off is
// written as an entry with Hidden=true, which also overrides a system-wide
// entry of the same name in /etc/xdg/autostart.

#include <string>

#include "settings/autostart.h"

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

// Writes the entry (creating the folder); a failure says why not.
rt::Outcome writeAutostartEntry(const std::string& path, const std::string& skvProgram, bool on);

// The autostart port over the entry at `path` for the program skvProgram.
class XdgAutostartEntry : public Autostart {
  public:
    XdgAutostartEntry(std::string path, std::string skvProgram)
        : path_(std::move(path)), skvProgram_(std::move(skvProgram)) {}

    bool isOn() const override { return autostartEntryOn(path_); }
    bool isCurrent(bool on) const override { return autostartEntryCurrent(path_, skvProgram_, on); }
    rt::Outcome set(bool on) override { return writeAutostartEntry(path_, skvProgram_, on); }

  private:
    std::string path_;
    std::string skvProgram_;
};

}  // namespace skv
