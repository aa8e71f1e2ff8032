#pragma once
// The running skv of this user, found through its lock: skv holds an
// exclusive flock on its lock file (instanceLockPath()) while it runs, and
// the file holds its process id in decimal followed by a newline. Ending it with SIGTERM
// does what "End Skyvane" does (settings saved, icon removed); the lock comes
// free when it has ended.

#include <chrono>
#include <string>
#include <vector>

namespace skv {

struct StopOutcome {
    bool wasRunning = false;
    std::string problem;  // empty when skv is no longer running
};

// Ends the skv that holds the lock and waits, at most `wait`, until the lock
// is free. Nothing is sent when the lock is free or absent, when the file
// does not name a process, or when that process is not a program called skv.
StopOutcome stopRunningSkv(const std::string& lockPath, std::chrono::milliseconds wait);

// Starts the program detached from this one (its own session) with these
// arguments; the empty text or a sentence why not.
std::string startDetached(const std::string& program, const std::vector<std::string>& args = {});

}  // namespace skv
