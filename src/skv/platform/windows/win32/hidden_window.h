#pragma once
// skv's hidden main window on Windows: a top-level window that is never
// shown (a message-only window would miss the "TaskbarCreated" broadcast).
// The adapters that need a window (tray icon, timer, commands run later)
// listen to its messages; the first listener that handles one answers it.
// It also runs commands from the message loop, after the current message.

#include <windows.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace skv {

class HiddenWindow {
  public:
    // A listener answers a message it handles and gives nothing otherwise.
    using Listener = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;

    HiddenWindow();
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND handle() const { return hwnd_; }
    void listen(Listener listener);
    // Runs the command from the message loop, after the current message.
    void later(std::function<void()> command);

  private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);

    HWND hwnd_ = nullptr;
    std::vector<Listener> listeners_;
    std::deque<std::function<void()>> later_;
};

// The private messages of the hidden window, registered: Wine's own windows
// send messages of the WM_APP range to a new window while it is made.
UINT runLaterMessage();
UINT trayCallbackMessage();

}  // namespace skv
