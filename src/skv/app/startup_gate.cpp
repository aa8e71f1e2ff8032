#include "startup_gate.h"

#include <algorithm>

#include "runtime/diagnostics.h"

namespace skv {

void StartupGate::run(const std::string& name, std::function<void()> command) {
    if (open_) {
        command();
        return;
    }
    const bool alreadyWaiting = std::any_of(waiting_.begin(), waiting_.end(),
                                            [&](const auto& w) { return w.first == name; });
    if (alreadyWaiting)
        return;
    rt::report("skv: \"" + name + "\" runs once start-up has finished");
    waiting_.emplace_back(name, std::move(command));
}

void StartupGate::open() {
    open_ = true;
    // A command may open a nested event loop in which another one is asked
    // for: it runs at once then, so the list is taken first.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [name, command] : waiting) command();
}

}  // namespace skv
