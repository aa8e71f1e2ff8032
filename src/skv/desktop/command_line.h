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

// The answer to print and the status to end with, or nothing when skv starts.
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv,
                                                   const std::string& version);

}  // namespace skv
