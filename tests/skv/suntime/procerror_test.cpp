/*
 * Checks the error dialog that routines show when a runtime error stops them, and how its answer
 * decides whether they go on. showprocerror builds the message and reduces the answer to Retry or
 * Cancel. procErrorTail ties that dialog to one routine's labels and runs single steps under it.
 */
#include "skv/suntime/procerror.h"

#include <gtest/gtest.h>

#include "runtime/numeric.h"
#include "support/fakes.h"

namespace {

using skvtest::ScriptedDialogs;

TEST(Procerror, ShowsTheMessageUnderApplicationErrorWithRetryAndCancel) {
    ScriptedDialogs dialogs;
    dialogs.answers = {skv::kBoxRetry};
    EXPECT_EQ(skv::showprocerror(dialogs, "Overflow", "QXMAIN", "General", "sun"), skv::kBoxRetry);
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in QXMAIN, General, sun");
    EXPECT_EQ(dialogs.shown[0].title, "Application Error");
    EXPECT_EQ(dialogs.shown[0].icon, skv::BoxIcon::Critical);
    EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::RetryCancel);
    EXPECT_EQ(dialogs.pointerResets, 1);
}

TEST(Procerror, AnythingButRetryIsCancel) {
    ScriptedDialogs dialogs;
    // One answer is used up by each call. Ok and 0 also come back as Cancel, so callers need to
    // tell only two results apart.
    dialogs.answers = {skv::kBoxCancel, skv::kBoxOk, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(skv::showprocerror(dialogs, "e", "tabs", "general", "connect"), skv::kBoxCancel);
    }
}

TEST(Procerror, TailAsksTheDialogWithTheRoutineLabels) {
    ScriptedDialogs dialogs;
    dialogs.answers = {skv::kBoxRetry, skv::kBoxCancel};
    auto tail = skv::procErrorTail(dialogs, "zenkmods", "General", "gettimezone");
    // 32767 + 1 does not fit in 16 bits, and neither does 300 * 300 = 90,000 below. run turns the
    // error into a dialog and returns true for Retry, false for Cancel.
    EXPECT_TRUE(tail.run([] { rt::add16(32767, 1); }));
    EXPECT_FALSE(tail.run([] { rt::mul16(300, 300); }));
    ASSERT_EQ(dialogs.shown.size(), 2U);
    EXPECT_EQ(dialogs.shown[1].text, "Overflow occurred in zenkmods, General, gettimezone");
}

}  // namespace
