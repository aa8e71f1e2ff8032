/*
 * Empties the calling thread's message queue without blocking, or first sleeps for up to a given
 * time. The sleep ends early when input is waiting or arrives, and a limit of zero or less does
 * not sleep.
 */
#include "skv/platform/windows/win32/win32_event_pump.h"

#include <windows.h>

namespace skv {

void Win32EventPump::processPendingEvents() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void Win32EventPump::waitForEvents(int maxMs) {
    ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(maxMs > 0 ? maxMs : 0),
                                  QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    processPendingEvents();
}

}  // namespace skv
