#pragma once
// Runs commands with posix_spawnp, collecting their output, and stops one
// that takes longer than the time limit.

#include "skv/platform/common/wallpaper/command_runner.h"

namespace skv {

class PosixCommandRunner : public CommandRunner {
  public:
    explicit PosixCommandRunner(int timeLimitMs = 10000) : timeLimitMs_(timeLimitMs) {}
    CommandResult run(const std::vector<std::string>& argv) override;

  private:
    int timeLimitMs_;
};

}  // namespace skv
