#pragma once
// Runs a program with an argument vector (never through a shell) and waits
// for it. A port, so tests can check the exact commands a desktop would get.

#include <string>
#include <vector>

namespace skv {

struct CommandResult {
    bool started = false;  // false: the program was not found or could not start
    int exitCode = -1;     // -1 when it did not exit normally (signal, time limit)
    std::string output;    // standard output
    std::string errors;    // standard error

    bool succeeded() const { return started && exitCode == 0; }
};

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    virtual CommandResult run(const std::vector<std::string>& argv) = 0;
};

// Describes a command and its result in one sentence for stderr.
std::string describeFailure(const std::vector<std::string>& argv, const CommandResult& result);

}  // namespace skv
