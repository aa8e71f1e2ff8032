#pragma once
// The window thread's message loop as the logic layer pumps it while it
// waits (for a download, a dialog's answer): PeekMessageW for what waits,
// MsgWaitForMultipleObjectsEx to sleep until a message arrives. A WM_QUIT
// met here is posted again, so that the outer loop still ends.

#include "skv/core/ports.h"

namespace skv {

class Win32EventPump : public EventPump {
  public:
    void processPendingEvents() override;
    void waitForEvents(int maxMs) override;
};

}  // namespace skv
