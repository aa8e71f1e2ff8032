// Stands in for a running skv: holds the lock skv holds while it runs (an
// exclusive flock on $FAKE_SKV_LOCK holding its process id and a newline)
// and notes in $FAKE_SKV_LOG when it started (with its arguments) and when
// SIGTERM ended it.
// Copied under the name skv, so that /proc/<pid>/exe names a program skv.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

void note(const char* log, const std::string& line) {
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* lock = std::getenv("FAKE_SKV_LOCK");
    const char* log = std::getenv("FAKE_SKV_LOG");
    if (!lock || !log)
        return 2;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int fd = ::open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 3;
    const std::string pid = std::to_string(::getpid());
    [[maybe_unused]] const int t = ::ftruncate(fd, 0);
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, (pid + "\n").data(), pid.size() + 1, 0);
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
    note(log, "started " + pid + args + "\n");
    int sig = 0;
    sigwait(&term, &sig);
    // Like skv: the settings are saved before the lock comes free.
    note(log, "ended " + pid + "\n");
    return 0;
}
