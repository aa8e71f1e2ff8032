#pragma once
// Message boxes with QMessageBox that wait for an answer.

#include "skv/core/ports.h"

class QDialog;

namespace skv {

// The caller still waits until the box or dialog is closed, but no other
// window is blocked meanwhile: an application-modal box would keep the tray
// icon from getting its clicks, so "End Skyvane" or "Force Update" could not
// be chosen while, say, the invalid-picture box waits. Window-modal to no
// parent window, it blocks nothing but itself; what runs while it waits is
// serialised by the update cycle.
void keepTrayUsable(QDialog& dialog);

class QtDialogs : public Dialogs {
  public:
    // With RetryCancel, Retry is the default button and Escape or the close
    // button answer Cancel.
    int messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                   BoxButtons buttons) override;
    void resetMousePointer() override;
};

}  // namespace skv
