#pragma once
// The running skv of this user: ended through the instance channel (its
// lock file at lockPath), asked through its control channel, started again
// as a program of its own.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "skv/app/instance_channel.h"

namespace skv {

// Ends the skv that holds the lock at lockPath and waits, at most `wait`,
// until the lock is free (the instance channel's LockFileRunningSkv).
StopOutcome stopRunningSkv(const std::string& lockPath, std::chrono::milliseconds wait);

// The skv that holds the lock at lockPath, reached through the control
// socket beside it (status, update, end).
std::unique_ptr<RunningSkv> reachRunningSkv(const std::string& lockPath);

// Starts the program detached from this one (its own session) with these
// arguments; the empty text or a sentence why not.
std::string startDetached(const std::string& program, const std::vector<std::string>& args = {});

}  // namespace skv
