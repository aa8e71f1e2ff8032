#pragma once
// Tray commands that arrive before start-up has finished. Start-up's boxes
// (the settings-file read error) wait for their answer while the tray menu
// stays usable, but until start-up has finished the picture addresses are
// not read and the timer is not armed: an update would fetch empty
// addresses, and an accepted address dialog would be overwritten by
// start-up's own defaults. Such commands wait and run once start-up has
// finished.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace skv {

class StartupGate {
  public:
    // Runs the command at once when start-up has finished. Before that it
    // waits, once per name however often it is asked for, and stderr says so.
    void run(const std::string& name, std::function<void()> command);
    // Start-up has finished: the waiting commands run, in the order they
    // were first asked for; later ones run at once.
    void open();
    bool isOpen() const { return open_; }

  private:
    bool open_ = false;
    std::vector<std::pair<std::string, std::function<void()>>> waiting_;
};

}  // namespace skv
