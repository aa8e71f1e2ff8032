// The diagnostics port: sentences go to the standard error stream until a
// sink is installed, to the installed sink while it is, and back when it
// is removed; a capture restores the sink it found.

#include "runtime/diagnostics.h"

#include <gtest/gtest.h>

#include "runtime/stderr_diagnostics.h"
#include "support/captured_diagnostics.h"

namespace {

TEST(Diagnostics, WithoutASinkSentencesGoToStandardErrorOneALine) {
    testing::internal::CaptureStderr();
    rt::report("first: a sentence");
    rt::report("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first: a sentence\nsecond\n");
}

TEST(Diagnostics, TheInstalledSinkGetsTheSentencesUntilItIsRemoved) {
    skvtest::CapturedDiagnostics outer;
    {
        skvtest::CapturedDiagnostics inner;
        rt::report("to the inner one");
        EXPECT_EQ(inner.text(), "to the inner one\n");
    }
    rt::report("to the outer one");
    EXPECT_EQ(outer.sentences(), std::vector<std::string>{"to the outer one"});
}

TEST(Diagnostics, InstallingReturnsTheSinkItReplaces) {
    rt::StderrDiagnostics console;
    rt::Diagnostics* before = rt::installDiagnostics(&console);
    EXPECT_EQ(rt::installDiagnostics(before), &console);
    testing::internal::CaptureStderr();
    console.report("said directly");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "said directly\n");
}

}  // namespace
