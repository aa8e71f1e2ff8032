#pragma once
// The questions skv answers from its command line before anything starts:
// --help and --version. Every other argument is left to the window system
// (Qt's own options, such as the session manager's -session).

#include <optional>
#include <string>

namespace skv {

struct CommandLineAnswer {
    std::string text;  // printed on stdout
    int exitStatus = 0;
};

// True when the command line asks for the first update at once instead of a
// minute after start (skyvane-settings starts skv so after Apply).
bool asksForUpdateNow(int argc, const char* const* argv);

// The answer to print and the status to end with, or nothing when skv starts.
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv,
                                                   const std::string& version);

}  // namespace skv
