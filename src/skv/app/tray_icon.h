#pragma once
// The notification-area icon of the main window, as the status routines drive
// it. The adapter loads the picture from the given file on every call; a file
// that is missing or unreadable gives an icon without a picture.

#include <string>

namespace skv {

class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    virtual void add(const std::string& iconFile, const std::string& tooltip) = 0;
    virtual void modify(const std::string& iconFile, const std::string& tooltip) = 0;
    virtual void remove() = 0;
    // Hides the main window (it is never meant to be seen).
    virtual void hideWindow() = 0;
};

}  // namespace skv
