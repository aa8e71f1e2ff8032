#include "skv/platform/windows/windows_instance_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// A name of this test run's own, so that a running skv is not disturbed.
std::wstring testMutexName() {
    return L"Local\\Skyvane.test." + std::to_wstring(::GetCurrentProcessId());
}

TEST(WindowsInstanceLock, SecondHolderIsRefusedUntilTheFirstGoes) {
    const std::wstring name = testMutexName();
    {
        skv::WindowsInstanceLock first(name);
        EXPECT_EQ(first.take().outcome, skv::LockOutcome::Held);
        EXPECT_EQ(first.take().outcome, skv::LockOutcome::Held);  // taking again keeps it

        skv::WindowsInstanceLock second(name);
        const skv::LockReport refused = second.take();
        EXPECT_EQ(refused.outcome, skv::LockOutcome::HeldByOther);
        EXPECT_EQ(refused.holder, 0);
        // Refused once, it does not hold the mutex open: asked again, still refused.
        EXPECT_EQ(second.take().outcome, skv::LockOutcome::HeldByOther);
    }
    skv::WindowsInstanceLock after(name);
    EXPECT_EQ(after.take().outcome, skv::LockOutcome::Held);
}

TEST(WindowsInstanceLock, OtherNamesDoNotInterfere) {
    skv::WindowsInstanceLock a(testMutexName() + L".a");
    skv::WindowsInstanceLock b(testMutexName() + L".b");
    EXPECT_EQ(a.take().outcome, skv::LockOutcome::Held);
    EXPECT_EQ(b.take().outcome, skv::LockOutcome::Held);
}

TEST(WindowsInstanceLock, SkvsOwnNameIsInTheSessionNamespace) {
    EXPECT_EQ(std::wstring(skv::kSkvMutexName).rfind(L"Local\\", 0), 0u);
}

}  // namespace
