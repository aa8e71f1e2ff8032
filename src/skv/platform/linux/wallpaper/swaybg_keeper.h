#pragma once
// Keeps one swaybg of skv's own drawing the background: a new picture starts
// a new swaybg and, once that one runs, ends the one started before. Only a
// process skv started itself is ever ended: its PID and start time are kept
// in a file of skv's private folder, so a later run of skv replaces the
// swaybg an earlier run left behind, and a PID reused by another program is
// left alone.

#include <sys/types.h>

#include <string>

#include "skv/app/update/update_ports.h"
#include "skv/platform/common/wallpaper/desktop_commands.h"

namespace skv {

class SwaybgKeeper {
  public:
    // stateFile remembers the running swaybg between runs of skv; `settleMs`
    // is how long a new swaybg must keep running to count as started.
    explicit SwaybgKeeper(std::string stateFile, int settleMs = 600);

    // Starts argv; on success ends the previous swaybg of skv's.
    StepOutcome replace(const Argv& argv);

    // Ends the swaybg of skv's, if one runs: another way now sets the picture.
    void stop();

    pid_t current() const { return current_; }

  private:
    void endPrevious(pid_t pid, unsigned long long startTime);
    void remember(pid_t pid, unsigned long long startTime) const;
    bool recalled(pid_t& pid, unsigned long long& startTime) const;

    std::string stateFile_;
    int settleMs_;
    pid_t current_ = -1;
};

// The start time of a process of this user named swaybg, in clock ticks
// since boot (field 22 of /proc/<pid>/stat); 0 when there is no such process.
unsigned long long swaybgStartTime(pid_t pid);

}  // namespace skv
