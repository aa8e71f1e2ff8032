// The control socket, both ends, over a real Unix socket in a private test
// folder: the socket's mode, the places it refuses to use, request lines
// that are too long or never come, a peer of another user (as nobody, in a
// child process, when the tests run as root) and the running skv as the
// settings program reaches it.

#include "skv/platform/linux/control_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "skv/app/control_protocol.h"
#include "skv/platform/linux/channel_running_skv.h"
#include "skv/platform/linux/single_instance_lock.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// Serves the server on a thread of its own, as skv's event loop would.
class Serving {
  public:
    Serving(skv::ControlSocketServer& server, std::function<std::string(const std::string&)> answer)
        : thread_([this, &server, answer = std::move(answer)] {
              while (!stop_) {
                  pollfd p{server.fd(), POLLIN, 0};
                  if (::poll(&p, 1, 20) > 0)
                      server.serveOne(answer);
              }
          }) {}
    ~Serving() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A socket bound at path and closed again: what an skv that ended leaves.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

struct ControlSocket : ::testing::Test {
    skvtest::TempDir root{skvtest::tempFolderOthersCanReach()};
    fs::path folder = root.path() / "run";
    std::string path = (folder / "skv.sock").string();
    std::mutex mutex;
    std::vector<std::string> asked;  // the lines the answer was given

    void SetUp() override {
        fs::permissions(root.path(), static_cast<fs::perms>(0755));
        fs::create_directory(folder);
        fs::permissions(folder, static_cast<fs::perms>(0700));
    }
    std::function<std::string(const std::string&)> recorder() {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> hold(mutex);
            asked.push_back(line);
            return skv::statusReply({"2026-12-18 08:30:12", "Skyvane status - OK", 60});
        };
    }
    std::vector<std::string> askedLines() {
        const std::lock_guard<std::mutex> hold(mutex);
        return asked;
    }
};

TEST_F(ControlSocket, TheSocketHasMode0600AndAnswersItsUsersRequests) {
    {
        skv::ControlSocketServer server(300ms);
        ASSERT_EQ(server.listen(path), "");
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600U);
        EXPECT_EQ(st.st_uid, ::geteuid());

        const Serving serving(server, recorder());
        const skv::ControlExchange got = skv::askControlSocket(path, "status", 2s);
        EXPECT_TRUE(got.reached);
        EXPECT_EQ(got.problem, "");
        EXPECT_EQ(got.reply, "ok status\t2026-12-18 08:30:12\t60\tSkyvane status - OK");

        // A line too long is refused unread; one that never ends, after the time-out.
        const skv::ControlExchange tooLong = skv::askControlSocket(path, std::string(200, 's'), 2s);
        EXPECT_EQ(tooLong.reply, "error the request is longer than 63 bytes");
        const skv::ControlExchange unended =
            skv::askControlSocket(path, "status\nmore", 2s);  // the line ends: answered
        EXPECT_EQ(unended.reply.substr(0, 9), "ok status");
        EXPECT_EQ(askedLines(), (std::vector<std::string>{"status", "status"}));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "the socket file stayed";
}

TEST_F(ControlSocket, AClientThatSendsNoLineIsRefusedAfterTheTimeOut) {
    skv::ControlSocketServer server(300ms);
    ASSERT_EQ(server.listen(path), "");
    const Serving serving(server, recorder());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(fd, "stat", 4, MSG_NOSIGNAL), 4);
    char reply[128] = {};
    std::size_t got = 0;
    while (got < sizeof reply - 1) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - 1 - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    EXPECT_STREQ(reply, "error no request line arrived in time\n");
    EXPECT_TRUE(askedLines().empty());
}

TEST_F(ControlSocket, PlacesThatCannotBeTrustedAreRefused) {
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, static_cast<fs::perms>(0700));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string path;
        std::string refusal;  // empty: taken
    };
    const std::string inFolder = path;
    const std::string viaLink = (root.path() / "link" / "skv.sock").string();
    const Case cases[] = {
        {"a folder open to others", [&] { fs::permissions(folder, static_cast<fs::perms>(0755)); },
         inFolder, folder.string() + " is open to other users"},
        {"a folder reached through a symbolic link",
         [&] { fs::create_directory_symlink(elsewhere, root.path() / "link"); }, viaLink,
         (root.path() / "link").string() + " is not a folder (a symbolic link is not followed)"},
        {"a symbolic link at the socket's name",
         [&] { fs::create_symlink(elsewhere / "target", inFolder); }, inFolder,
         inFolder + " is there and is not a socket; it is left alone"},
        {"a file at the socket's name", [&] { skvtest::writeFile(inFolder, "x"); }, inFolder,
         inFolder + " is there and is not a socket; it is left alone"},
        {"a name too long for a socket", [] {}, (folder / std::string(120, 'n')).string(),
         "the path " + (folder / std::string(120, 'n')).string() + " is too long for a socket"},
        {"this user's socket left by an skv that ended", [&] { leaveStaleSocket(inFolder); },
         inFolder, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::remove(root.path() / "link");
        fs::create_directory(folder);
        fs::permissions(folder, static_cast<fs::perms>(0700));
        c.prepare();
        skv::ControlSocketServer server;
        EXPECT_EQ(server.listen(c.path), c.refusal) << c.name;
    }
    if (::geteuid() != 0)
        return;
    // Root can give the stale socket to another user: it is left alone.
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::permissions(folder, static_cast<fs::perms>(0700));
    leaveStaleSocket(path);
    ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
    skv::ControlSocketServer server;
    EXPECT_EQ(server.listen(path), path + " belongs to another user; it is left alone");
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
}

// Runs the client as nobody in a child; its exit status tells what it got:
// 0 the expected reply, 1 another, 2 not even connected, 3 no user change.
int askAsNobody(const std::string& path, const std::string& expected) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const skv::ControlExchange got = skv::askControlSocket(path, "end", 2s);
        if (!got.reached || !got.problem.empty())
            ::_exit(got.problem.find("Permission denied") != std::string::npos ? 2 : 4);
        ::_exit(got.reply == expected ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ControlSocket, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root (CI runs the tests as root)";
    skv::ControlSocketServer server(300ms);
    ASSERT_EQ(server.listen(path), "");
    const Serving serving(server, recorder());
    // As made, the folder and the socket keep the other user out.
    EXPECT_EQ(askAsNobody(path, ""), 2) << "another user could connect to the socket";
    // Opened to others by mistake, the peer's user is still checked.
    fs::permissions(folder, static_cast<fs::perms>(0711));
    fs::permissions(path, static_cast<fs::perms>(0666));
    EXPECT_EQ(askAsNobody(path, "error this Skyvane answers only its own user"), 0);
    EXPECT_TRUE(askedLines().empty()) << "a request of another user was answered";
}

TEST_F(ControlSocket, NobodyListeningIsNotAProblemButSilenceIs) {
    const skv::ControlExchange none = skv::askControlSocket(path, "status", 1s);
    EXPECT_FALSE(none.reached);
    EXPECT_EQ(none.problem, "");
    leaveStaleSocket(path);
    const skv::ControlExchange stale = skv::askControlSocket(path, "status", 1s);
    EXPECT_FALSE(stale.reached);
    EXPECT_EQ(stale.problem, "");

    // Listening but never served: the client gives up after its wait.
    skv::ControlSocketServer server;
    ASSERT_EQ(server.listen(path), "");
    const skv::ControlExchange silent = skv::askControlSocket(path, "status", 300ms);
    EXPECT_TRUE(silent.reached);
    EXPECT_EQ(silent.problem, "Skyvane did not answer within 300 ms");
}

// The settings program's view: status and update through the socket, the
// end through the socket and then the lock, and the lock alone for an skv
// that does not answer.
TEST_F(ControlSocket, TheRunningSkvIsAskedThroughTheSocketAndEndedThroughIt) {
    const std::string lockPath = (folder / "skv.lock").string();
    auto lock = std::make_unique<skv::SingleInstanceLock>();
    ASSERT_EQ(lock->acquire(lockPath), skv::SingleInstanceLock::Outcome::Held);
    skv::ChannelRunningSkv running(skv::controlSocketPathBeside(lockPath), lockPath, 1s);

    // Holding the lock without answering.
    skv::SkvStatusReport quiet = running.status();
    EXPECT_TRUE(quiet.running);
    EXPECT_FALSE(quiet.status);
    EXPECT_EQ(running.update().problem, "Skyvane is running but cannot be asked to update.");

    skv::ControlSocketServer server(300ms);
    ASSERT_EQ(server.listen(path), "");
    std::atomic<bool> released{false};
    const Serving serving(server, [&](const std::string& line) {
        const skv::ControlRequest request = *skv::parseControlRequest(line);
        if (request == skv::ControlRequest::Status)
            return skv::statusReply({"2026-12-18 08:30:12", "Skyvane status - OK", 60});
        if (request == skv::ControlRequest::End)
            released = true;
        return skv::acceptedReply(request);
    });
    const skv::SkvStatusReport report = running.status();
    EXPECT_TRUE(report.running);
    ASSERT_TRUE(report.status) << report.problem;
    EXPECT_EQ(report.status->statusText, "Skyvane status - OK");
    EXPECT_EQ(report.status->pictureAgeSeconds, 60);
    const skv::CommandOutcome updated = running.update();
    EXPECT_TRUE(updated.running);
    EXPECT_EQ(updated.problem, "");

    // The end waits for the lock, which "skv" lets go a moment after its reply.
    std::thread ending([&] {
        while (!released) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        lock.reset();
    });
    const skv::StopOutcome ended = running.end(5s);
    ending.join();
    EXPECT_TRUE(ended.wasRunning);
    EXPECT_EQ(ended.problem, "");
    EXPECT_FALSE(skv::lockHeldAt(lockPath));
}

}  // namespace
