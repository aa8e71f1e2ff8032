#pragma once
// The tray icon as the program reports its state: the good cloud at start-up
// and after a successful fetch, the bad cloud after a failed one.

#include <string>

#include "skv/app/tray_icon.h"
#include "skv/core/context.h"

namespace skv {

// The tooltip as the 64-byte tooltip record keeps it: the text up to its
// first NUL, at most 63 bytes, never ending inside a UTF-8 sequence, with
// every control character made a blank.
std::string cutTooltip(const std::string& tooltip);

class TrayStatus {
  public:
    TrayStatus(const SkvContext& ctx, TrayIcon& icon);

    // Shows the good-cloud icon with the tooltip, then hides the window.
    void addtrayicon(const std::string& tooltip);
    // Status "OK" shows the good cloud, anything else the bad cloud.
    void settraystatus(const std::string& status, const std::string& tooltip);
    void removetrayicon();

    std::string goodIconFile() const;
    std::string badIconFile() const;

  private:
    const SkvContext& ctx_;
    TrayIcon& icon_;
};

}  // namespace skv
