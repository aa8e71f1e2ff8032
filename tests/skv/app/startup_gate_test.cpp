// Tray commands chosen while start-up still waits in a box run once, after
// start-up has finished, never before.

#include "skv/app/startup_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_diagnostics.h"

namespace {

TEST(StartupGate, CommandsWaitForStartupAndRunOnceEachInTheOrderAsked) {
    skv::StartupGate gate;
    std::vector<std::string> ran;
    const auto ask = [&](const std::string& name) {
        gate.run(name, [&ran, name] { ran.push_back(name); });
    };
    const skvtest::CapturedDiagnostics diagnostics;
    ask("Force Update");
    ask("Change Satellite URLs");
    ask("Force Update");
    const std::string said = diagnostics.text();
    EXPECT_TRUE(ran.empty()) << "a command ran while start-up was unfinished";
    EXPECT_NE(said.find("\"Force Update\" runs once start-up has finished"), std::string::npos)
        << said;

    gate.open();
    EXPECT_EQ(ran, (std::vector<std::string>{"Force Update", "Change Satellite URLs"}));
    ask("Force Update");
    EXPECT_EQ(ran.size(), 3U) << "a command after start-up did not run at once";
}

TEST(StartupGate, ACommandAskedForWhileAWaitingOneRunsRunsAtOnce) {
    // "Force Update" chosen while the address dialog that waited is open.
    skv::StartupGate gate;
    std::vector<std::string> ran;
    gate.run("Change Satellite URLs", [&] {
        ran.push_back("dialog opens");
        gate.run("Force Update", [&] { ran.push_back("update"); });
        ran.push_back("dialog closes");
    });
    gate.open();
    EXPECT_EQ(ran, (std::vector<std::string>{"dialog opens", "update", "dialog closes"}));
}

}  // namespace
