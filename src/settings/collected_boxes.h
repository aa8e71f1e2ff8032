#pragma once
// skv's routines that the settings window reuses (the home lookup, the time
// zone, the settings file) ask for skv's message boxes. The window is not
// skv: their texts are collected and shown in the window instead, and a box
// that offers Retry is answered Cancel.

#include <string>
#include <vector>

#include "skv/core/ports.h"

namespace skv {

class CollectedBoxes : public Dialogs {
  public:
    int messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                   BoxButtons buttons) override;

    // The texts collected since the last call, oldest first.
    std::vector<std::string> take();

  private:
    std::vector<std::string> texts_;
};

}  // namespace skv
