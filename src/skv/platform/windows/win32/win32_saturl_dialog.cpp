/*
 * Runs the modal picture-address dialog over a form that supplies the texts and receives the
 * answer. showModal() keeps a Session on its stack and hands its address to the dialog procedure,
 * which stores it at WM_INITDIALOG and fills the boxes through start(). After that the user's
 * edits go through removeControls(), and the dialog ends through pressOk() or cancel(), which tell
 * the form before they close the dialog. If the dialog cannot be shown, showModal() cancels the
 * form itself.
 */
#include "skv/platform/windows/win32/win32_saturl_dialog.h"

#include <commctrl.h>

#include <algorithm>

#include "runtime/diagnostics.h"
#include "skv/platform/windows/wide_text.h"
#include "skv/platform/windows/win32/saturl_dialog_ids.h"

namespace skv {

namespace {

// start() and pressOk() pair these by index with the form's texts, so the order must match theirs:
// durl, duid, dpw, nurl, nuid, npw.
constexpr int kBoxes[] = {IDC_DURL, IDC_DUID, IDC_DPW, IDC_NURL, IDC_NUID, IDC_NPW};
constexpr wchar_t kEllipsis = L'\u2026';
// The end of a status kept when it is shortened: the file an address names.
constexpr std::size_t kKeptEnd = 40;

// Tab, carriage return and line feed are below 0x20 and count too; 0x7f is DEL.
bool isControl(wchar_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

std::wstring textOf(HWND control) {
    // GetWindowTextLengthW may report more than the text holds, so the buffer is cut to the count
    // really copied; the extra unit is for the terminator.
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// The height `text` takes in `label`, wrapped at its width as it draws it.
int heightIn(HWND label, HDC dc, const std::wstring& text) {
    RECT area{};
    ::GetClientRect(label, &area);
    // DT_CALCRECT keeps the width and sets the bottom to the height the wrapped text needs.
    area.bottom = 0;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    return area.bottom - area.top;
}

// The status as the label can show it whole: the text itself when it fits,
// otherwise its start, an ellipsis and its last word's end.
std::wstring fittedStatus(HWND label, const std::wstring& text) {
    RECT area{};
    ::GetClientRect(label, &area);
    HDC dc = ::GetDC(label);
    // Measuring needs the label's own font, as a fresh DC holds the system default one.
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    std::wstring shown = text;
    if (heightIn(label, dc, text) > area.bottom) {
        const std::size_t blank = text.find_last_of(L' ');
        // The end starts after the last blank but is at most 40 units long: in a text of 100 with
        // its last blank at 49, the word would start at 50, so 100 - 40 = 60 wins. Without a blank
        // the end is empty and only the start is kept.
        std::size_t endStart = blank == std::wstring::npos ? text.size() : blank + 1;
        endStart = std::max(endStart, text.size() - std::min(text.size(), kKeptEnd));
        const std::wstring end = text.substr(endStart);
        std::size_t fits = 0;
        // Bisection: `fits` is the longest start known to fit and `tooLong` the shortest taken as
        // too long. With endStart at 60 the bounds are 0 and 61, so the first try is 30 and no try
        // passes 60, beyond which start and end would overlap. If none fits, the ellipsis and the
        // end remain.
        std::size_t tooLong = endStart + 1;
        while (tooLong - fits > 1) {  // the longest start that fits with the end
            const std::size_t mid = (fits + tooLong) / 2;
            if (heightIn(label, dc, text.substr(0, mid) + kEllipsis + end) <= area.bottom)
                fits = mid;
            else
                tooLong = mid;
        }
        shown = text.substr(0, fits) + kEllipsis + end;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    return shown;
}

struct Session {
    SatUrlForm& form;
    bool cleaning = false;  // a box's text is being replaced by the dialog
    std::wstring status;    // the whole status text
};

void showStatus(HWND dialog, Session& session) {
    HWND label = ::GetDlgItem(dialog, IDC_LATESTSTATUS);
    const std::wstring shown = fittedStatus(label, session.status);
    ::SetWindowTextW(label, shown.c_str());
    if (shown == session.status)
        return;
    // The whole text as the label's tooltip.
    HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = session.status.data();
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 600);
}

void start(HWND dialog, Session& session) {
    const UrlSettingsRecord values = session.form.values();
    const std::string* texts[] = {&values.durl, &values.duid, &values.dpw,
                                  &values.nurl, &values.nuid, &values.npw};
    // Setting a box's text sends EN_CHANGE, which would otherwise run removeControls() in the
    // middle of filling.
    session.cleaning = true;
    for (std::size_t i = 0; i < std::size(kBoxes); ++i)
        ::SetDlgItemTextW(dialog, kBoxes[i], wideFromUtf8(*texts[i]).c_str());
    session.cleaning = false;
    for (int box : {IDC_DPW, IDC_NPW})
        ::SendDlgItemMessageW(dialog, box, EM_SETPASSWORDCHAR, L'*', 0);
    session.status = wideFromUtf8(session.form.lateststatus());
    showStatus(dialog, session);
    ::SetForegroundWindow(dialog);
}

// Takes control characters out of a box, keeping the caret where it was
// among the characters that stay, and shows the note.
void removeControls(HWND dialog, HWND box, Session& session) {
    const std::wstring text = textOf(box);
    const std::wstring clean = Win32SatUrlDialog::withoutControls(text);
    if (clean.size() == text.size())
        return;
    DWORD caret = 0;
    ::SendMessageW(box, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    // The caret moves left by the number of control characters before it: in "ab", tab, "cd" with
    // the caret at 3, one goes and it lands at 2. SetWindowTextW alone would leave it at the
    // start.
    const auto before = std::count_if(
        text.begin(), text.begin() + std::min<std::size_t>(caret, text.size()), isControl);
    session.cleaning = true;
    ::SetWindowTextW(box, clean.c_str());
    session.cleaning = false;
    const auto at = static_cast<WPARAM>(caret - static_cast<DWORD>(before));
    ::SendMessageW(box, EM_SETSEL, at, static_cast<LPARAM>(at));
    ::ShowWindow(::GetDlgItem(dialog, IDC_CONTROLNOTE), SW_SHOW);
}

void pressOk(HWND dialog, Session& session) {
    std::string typed[std::size(kBoxes)];
    for (std::size_t i = 0; i < std::size(kBoxes); ++i)
        typed[i] = utf8FromWide(textOf(::GetDlgItem(dialog, kBoxes[i])));
    session.form.ok({typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]});
    ::EndDialog(dialog, IDC_OKCMD);
}

void cancel(HWND dialog, Session& session) {
    session.form.cancel();
    ::EndDialog(dialog, IDCANCEL);
}

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, l);
        start(dialog, *reinterpret_cast<Session*>(l));
        return TRUE;
    }
    auto* session = reinterpret_cast<Session*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the session.
    if (session == nullptr)
        return FALSE;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_OKCMD:
                    pressOk(dialog, *session);
                    return TRUE;
                case IDCANCEL:  // the button, Escape, the close button
                    cancel(dialog, *session);
                    return TRUE;
                case IDOK:  // Enter in a box: no button answers it
                    return TRUE;
                default:
                    if (HIWORD(w) == EN_CHANGE && !session->cleaning)
                        removeControls(dialog, reinterpret_cast<HWND>(l), *session);
                    return FALSE;
            }
        case WM_CLOSE:
            cancel(dialog, *session);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::wstring Win32SatUrlDialog::withoutControls(std::wstring_view text) {
    std::wstring clean;
    clean.reserve(text.size());
    for (wchar_t c : text) {
        if (!isControl(c))
            clean += c;
    }
    return clean;
}

void Win32SatUrlDialog::showModal(SatUrlForm& form) {
    // Registers the tooltip class that showStatus() needs.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    Session session{form, false, {}};
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SATURL), owner_,
                          procedure, reinterpret_cast<LPARAM>(&session));
    // DialogBoxParamW gives 0 or -1 on failure, while both ways out of the dialog end it with a
    // positive id (IDC_OKCMD is 219, IDCANCEL is 2).
    if (result <= 0) {  // not shown: nothing was asked
        rt::report("Skyvane could not show the picture-address dialog: " +
                   windowsErrorText(::GetLastError()) + ".");
        form.cancel();
    }
}

}  // namespace skv
