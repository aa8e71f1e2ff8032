#pragma once
// Modal message boxes with QMessageBox.

#include "skv/core/ports.h"

namespace skv {

class QtDialogs : public Dialogs {
  public:
    // With RetryCancel, Retry is the default button and Escape or the close
    // button answer Cancel.
    int messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                   BoxButtons buttons) override;
    void resetMousePointer() override;
};

}  // namespace skv
