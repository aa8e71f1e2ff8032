#include "skv/platform/windows/windows_instance_lock.h"

#include <windows.h>

#include "skv/platform/windows/wide_text.h"

namespace skv {

WindowsInstanceLock::~WindowsInstanceLock() {
    if (mutex_ != nullptr)
        ::CloseHandle(mutex_);
}

LockReport WindowsInstanceLock::take() {
    if (mutex_ != nullptr)
        return {LockOutcome::Held, "", 0};
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name_.c_str());
    const DWORD error = ::GetLastError();
    if (mutex == nullptr)
        return {LockOutcome::Unavailable,
                "the mutex " + utf8FromWide(name_) + " cannot be made: " + windowsErrorText(error),
                0};
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return {LockOutcome::HeldByOther, "", 0};
    }
    mutex_ = mutex;
    return {LockOutcome::Held, "", 0};
}

}  // namespace skv
