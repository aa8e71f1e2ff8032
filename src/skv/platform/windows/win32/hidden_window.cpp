/*
 * Makes one window and passes its messages to C++ objects. The static window procedure finds the
 * object through the pointer kept in the window's user data; handle() first serves the queue of
 * later commands, then asks the listeners in the order they were added, and leaves what nobody
 * answers to DefWindowProcW. Queue and listeners have no lock, so listen() and later() belong on
 * the thread that runs the window's message loop.
 */
#include "skv/platform/windows/win32/hidden_window.h"

#include <stdexcept>

#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace {

constexpr wchar_t kClassName[] = L"SkyvaneHiddenWindow";

}  // namespace

UINT runLaterMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Skyvane.RunLater");
    return message;
}

UINT trayCallbackMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Skyvane.TrayCallback");
    return message;
}

HiddenWindow::HiddenWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HiddenWindow::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // A second window of the same process finds the class registered already.
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("the hidden window's class cannot be registered: " +
                                 windowsErrorText(::GetLastError()));
    hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Skyvane", WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, windowClass.hInstance, this);
    if (hwnd_ == nullptr)
        throw std::runtime_error("the hidden window cannot be made: " +
                                 windowsErrorText(::GetLastError()));
}

HiddenWindow::~HiddenWindow() {
    // No listener may run while its owner goes.
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
}

void HiddenWindow::listen(Listener listener) {
    listeners_.push_back(std::move(listener));
}

// Each call queues one command and posts one message, so two calls give two messages that take the
// commands first in, first out.
void HiddenWindow::later(std::function<void()> command) {
    later_.push_back(std::move(command));
    ::PostMessageW(hwnd_, runLaterMessage(), 0, 0);
}

LRESULT CALLBACK HiddenWindow::procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        auto* created = static_cast<HiddenWindow*>(create->lpCreateParams);
        created->hwnd_ = hwnd;  // CreateWindowExW has not returned yet
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<HiddenWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A top-level window gets WM_GETMINMAXINFO before WM_NCCREATE, and the destructor clears the
    // pointer, so messages at both ends of the window's life find no object.
    if (self == nullptr)
        return ::DefWindowProcW(hwnd, message, w, l);
    return self->handle(message, w, l);
}

LRESULT HiddenWindow::handle(UINT message, WPARAM w, LPARAM l) {
    if (message == runLaterMessage()) {
        if (!later_.empty()) {
            // Taken off the queue before it runs: the command may call later() or pump messages
            // itself, and must not be found at the front again.
            std::function<void()> command = std::move(later_.front());
            later_.pop_front();
            command();
        }
        return 0;
    }
    // By index: a listener may add another while it runs.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        if (const auto answer = listeners_[i](message, w, l))
            return *answer;
    }
    return ::DefWindowProcW(hwnd_, message, w, l);
}

}  // namespace skv
