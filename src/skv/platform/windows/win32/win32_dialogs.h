#pragma once
// Message boxes over MessageBoxW, owned by the hidden window and brought to
// the front (the program has no visible window of its own): the text and
// title as given, the icon (error, warning, information or none), OK alone
// or Retry (the default) and Cancel; Escape and the close button answer
// Cancel there, and OK where it is alone.

#include <windows.h>

#include "skv/core/ports.h"

namespace skv {

class Win32Dialogs : public Dialogs {
  public:
    explicit Win32Dialogs(HWND owner) : owner_(owner) {}
    int messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                   BoxButtons buttons) override;
    void resetMousePointer() override;

    // The MessageBoxW style of a box, and the port's answer to its result.
    static UINT style(BoxIcon icon, BoxButtons buttons);
    static int answer(int messageBoxResult, BoxButtons buttons);

  private:
    HWND owner_;
};

}  // namespace skv
