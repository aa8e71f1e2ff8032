#pragma once
// One skv per user's session: a named mutex in the session's namespace
// ("Local\..."), held while the adapter lives. A second holder in the same
// session finds the mutex there and is told HeldByOther (with no process
// number: a mutex does not name its owner).

#include <string>

#include "skv/app/program_ports.h"

namespace skv {

inline constexpr wchar_t kSkvMutexName[] = L"Local\\Skyvane.skv.running";

class WindowsInstanceLock : public InstanceLock {
  public:
    explicit WindowsInstanceLock(std::wstring mutexName = kSkvMutexName)
        : name_(std::move(mutexName)) {}
    ~WindowsInstanceLock() override;
    WindowsInstanceLock(const WindowsInstanceLock&) = delete;
    WindowsInstanceLock& operator=(const WindowsInstanceLock&) = delete;

    // Held once taken: a second call reports Held again.
    LockReport take() override;

  private:
    std::wstring name_;
    void* mutex_ = nullptr;
};

}  // namespace skv
