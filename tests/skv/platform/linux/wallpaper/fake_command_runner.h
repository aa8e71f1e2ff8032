#pragma once
// A command runner that records every argument vector and answers from a
// table keyed by the program name.

#include <map>
#include <string>
#include <vector>

#include "skv/platform/common/wallpaper/command_runner.h"

namespace skvtest {

class FakeCommandRunner : public skv::CommandRunner {
  public:
    std::vector<std::vector<std::string>> ran;
    // Programs not listed here are "not found".
    std::map<std::string, skv::CommandResult> answers;

    skv::CommandResult run(const std::vector<std::string>& argv) override {
        ran.push_back(argv);
        const auto it = answers.find(argv.at(0));
        if (it == answers.end())
            return {false, -1, "", "No such file or directory"};
        return it->second;
    }
    static skv::CommandResult ok(std::string output = "") {
        return {true, 0, std::move(output), ""};
    }
    static skv::CommandResult fails(std::string errors) { return {true, 1, "", std::move(errors)}; }
};

}  // namespace skvtest
