/*
 * Translates the port's icon and button choices into MessageBoxW flags, shows the box and
 * translates the result back. messageBox() blocks until the box is answered; style() and answer()
 * depend on their arguments alone.
 */
#include "skv/platform/windows/win32/win32_dialogs.h"

#include "skv/platform/windows/wide_text.h"

namespace skv {

UINT Win32Dialogs::style(BoxIcon icon, BoxButtons buttons) {
    UINT flags = MB_SETFOREGROUND;
    switch (icon) {
        case BoxIcon::Critical:
            flags |= MB_ICONERROR;
            break;
        case BoxIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case BoxIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case BoxIcon::None:
            break;
    }
    flags |= buttons == BoxButtons::RetryCancel ? MB_RETRYCANCEL | MB_DEFBUTTON1 : MB_OK;
    return flags;
}

int Win32Dialogs::answer(int messageBoxResult, BoxButtons buttons) {
    // Only IDRETRY means Retry; IDCANCEL, and the 0 MessageBoxW returns when it cannot show the
    // box, both come back as Cancel.
    if (buttons == BoxButtons::RetryCancel)
        return messageBoxResult == IDRETRY ? kBoxRetry : kBoxCancel;
    return kBoxOk;
}

int Win32Dialogs::messageBox(const std::string& text, const std::string& title, BoxIcon icon,
                             BoxButtons buttons) {
    const int result = ::MessageBoxW(owner_, wideFromUtf8(text).c_str(),
                                     wideFromUtf8(title).c_str(), style(icon, buttons));
    return answer(result, buttons);
}

void Win32Dialogs::resetMousePointer() {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace skv
