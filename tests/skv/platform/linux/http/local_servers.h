#pragma once
// Real peers for the download tests, each a child process on 127.0.0.1 that
// the test starts and stops: the Python test server and tinyproxy.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace skvtest {

// A child process with its standard output on a pipe; terminated and reaped
// when the object goes.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // A test that crashes must not leave its servers running.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(fds[1], STDOUT_FILENO);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        if (pid_ < 0) {
            close(out_);
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~ChildProcess() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line the child writes; empty when it writes none in time.
    std::string firstLine(int timeoutMs = 15000) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(out_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A port on 127.0.0.1 that nothing listens on right now. The proxy port of
// the preferences is a 16-bit signed number, so a port for a proxy must stay
// below 32768: with `belowSignedLimit` the port is picked from 20000..32767.
inline int freePort(bool belowSignedLimit = false) {
    static unsigned seed = static_cast<unsigned>(getpid());
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (belowSignedLimit) {
            seed = seed * 1103515245U + 12345U;
            addr.sin_port = htons(static_cast<uint16_t>(20000 + (seed >> 8) % 12768));
        }
        const bool bound = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        socklen_t len = sizeof addr;
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        close(s);
        if (bound)
            return ntohs(addr.sin_port);
    }
    throw std::runtime_error("no free port on 127.0.0.1");
}

inline bool acceptsConnections(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return ok;
}

inline bool waitForPort(int port) {
    for (int i = 0; i < 300; ++i) {
        if (acceptsConnections(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs a command to its end; true when it exits with 0.
inline bool runCommand(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// tests/servers/http_test_server.py, optionally with TLS.
class HttpTestServer {
  public:
    explicit HttpTestServer(const std::string& cert = {}, const std::string& key = {},
                            const std::string& host = "127.0.0.1")
        : host_(host), process_(arguments(cert, key, host)) {
        const std::string line = process_.firstLine();
        if (line.rfind("PORT ", 0) != 0)
            throw std::runtime_error("test server did not start");
        port_ = std::stoi(line.substr(5));
    }
    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://" + host_ + ":" + std::to_string(port_) + path;
    }

  private:
    static std::vector<std::string> arguments(const std::string& cert, const std::string& key,
                                              const std::string& host) {
        std::vector<std::string> argv = {
            "python3", std::string(SKYVANE_SOURCE_DIR) + "/tests/servers/http_test_server.py",
            "--host", host};
        if (!cert.empty())
            argv.insert(argv.end(), {"--cert", cert, "--key", key});
        return argv;
    }

    std::string host_;
    ChildProcess process_;
    int port_ = 0;
};

// tinyproxy in the foreground with a configuration of the test's own.
class Tinyproxy {
  public:
    struct Options {
        std::string basicAuthUser;
        std::string basicAuthPassword;
        int connectPort = 0;  // the port CONNECT may reach
    };

    explicit Tinyproxy(const Options& options)
        : port_(freePort(true)), process_(start(options, port_, dir_)) {
        if (!waitForPort(port_))
            throw std::runtime_error("tinyproxy did not start");
    }
    int port() const { return port_; }
    std::string log() const { return readFile(dir_.path() / "tinyproxy.log"); }

  private:
    static std::vector<std::string> start(const Options& o, int port, const TempDir& dir) {
        std::string conf = "Port " + std::to_string(port) +
                           "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                           "LogLevel Connect\nViaProxyName \"tinyproxy\"\nLogFile \"" +
                           (dir.path() / "tinyproxy.log").string() + "\"\n";
        if (!o.basicAuthUser.empty()) {
            conf += "BasicAuth " + o.basicAuthUser + " " + o.basicAuthPassword + "\n";
        }
        if (o.connectPort > 0)
            conf += "ConnectPort " + std::to_string(o.connectPort) + "\n";
        const auto path = dir.path() / "tinyproxy.conf";
        writeFile(path, conf);
        return {"tinyproxy", "-d", "-c", path.string()};
    }

    TempDir dir_;
    int port_;
    ChildProcess process_;
};

}  // namespace skvtest
