#include "running_skv.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skv/platform/linux/channel_running_skv.h"
#include "skv/platform/linux/control_socket.h"
#include "skv/platform/linux/single_instance_lock.h"

namespace skv {

StopOutcome stopRunningSkv(const std::string& lockPath, std::chrono::milliseconds wait) {
    return LockFileRunningSkv(lockPath).end(wait);
}

std::unique_ptr<RunningSkv> reachRunningSkv(const std::string& lockPath) {
    return std::make_unique<ChannelRunningSkv>(controlSocketPathBeside(lockPath), lockPath);
}

std::string startDetached(const std::string& program, const std::vector<std::string>& args) {
    if (::access(program.c_str(), X_OK) != 0)
        return "Skyvane cannot be started: " + program + " is not a program (" +
               std::strerror(errno) + ").";
    // Built before fork: the child of a threaded program only calls exec.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Two forks: the program belongs to no process of ours, so it is never
    // left a zombie of this one and outlives it.
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("Skyvane cannot be started: ") + std::strerror(errno) + ".";
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "Skyvane cannot be started: the system refused a new process.";
    return {};
}

}  // namespace skv
