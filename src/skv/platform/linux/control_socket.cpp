#include "control_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skv/app/control_protocol.h"

namespace skv {

namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Reads up to the first line feed; false on a time-out, an end before the
// line feed, or more than `limit` bytes.
enum class LineRead { Line, TimedOut, TooLong, Broken };
LineRead readLine(int fd, std::size_t limit, Clock::time_point deadline, std::string& line) {
    line.clear();
    char buffer[256];
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return LineRead::TimedOut;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return LineRead::Broken;
        line.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = line.find('\n');
        if (end != std::string::npos && end < limit) {
            line.resize(end);
            return LineRead::Line;
        }
        if (line.size() >= limit)
            return LineRead::TooLong;
    }
}

bool sendAll(int fd, const std::string& text, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folder must be a real folder of this user that nobody else can enter.
std::string checkFolder(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return systemError(folder);
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder (a symbolic link is not followed)";
    if (st.st_uid != ::geteuid())
        return folder + " belongs to another user";
    if ((st.st_mode & 077) != 0)
        return folder + " is open to other users";
    return {};
}

}  // namespace

std::string controlSocketPathBeside(const std::string& lockPath) {
    const std::size_t slash = lockPath.rfind('/');
    if (lockPath.empty() || slash == std::string::npos)
        return {};
    return lockPath.substr(0, slash + 1) + kControlSocketName;
}

ControlSocketServer::~ControlSocketServer() {
    if (!listening_.valid())
        return;
    listening_.reset();
    // Only the file this server made: another skv may have made its own since.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device_ &&
        st.st_ino == inode_)
        ::unlink(path_.c_str());
}

std::string ControlSocketServer::listen(const std::string& path) {
    sockaddr_un address{};
    if (!fillAddress(path, address))
        return "the path " + path + " is too long for a socket";
    if (std::string why = checkFolder(folderOf(path)); !why.empty())
        return why;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) || !S_ISSOCK(st.st_mode))
            return path + " is there and is not a socket; it is left alone";
        if (st.st_uid != ::geteuid())
            return path + " belongs to another user; it is left alone";
        // This user's socket, left by an skv that ended: the lock says none runs.
        if (::unlink(path.c_str()) != 0)
            return systemError(path);
    }
    files::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return systemError("a socket cannot be made");
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return systemError(path);
    // The folder is closed to others, so nobody reaches the socket before
    // its mode is narrowed.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0) {
        const std::string why = systemError(path);
        ::unlink(path.c_str());
        return why;
    }
    if (::listen(fd.get(), 4) != 0) {
        const std::string why = systemError(path);
        ::unlink(path.c_str());
        return why;
    }
    listening_ = std::move(fd);
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return {};
}

void ControlSocketServer::serveOne(
    const std::function<std::string(const std::string& request)>& answer) {
    const files::UniqueFd client(
        ::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client.valid())
        return;
    const auto deadline = Clock::now() + readTimeout_;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        sendAll(client.get(), refusalReply("this Skyvane answers only its own user"), deadline);
        return;
    }
    std::string line;
    std::string reply;
    switch (readLine(client.get(), kMaxRequestBytes, deadline, line)) {
        case LineRead::Line:
            reply = answer(line);
            break;
        case LineRead::TimedOut:
            reply = refusalReply("no request line arrived in time");
            break;
        case LineRead::TooLong:
            reply = refusalReply("the request is longer than " +
                                 std::to_string(kMaxRequestBytes - 1) + " bytes");
            break;
        case LineRead::Broken:
            return;
    }
    sendAll(client.get(), reply, deadline);
}

ControlExchange askControlSocket(const std::string& path, const std::string& request,
                                 std::chrono::milliseconds wait) {
    ControlExchange out;
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        out.problem = "the path " + path + " is too long for a socket";
        return out;
    }
    const files::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        out.problem = systemError("a socket cannot be made");
        return out;
    }
    const auto deadline = Clock::now() + wait;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return out;
        if (errno != EAGAIN && errno != EINPROGRESS) {
            out.problem = systemError(path);
            return out;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(fd.get(), POLLOUT, deadline) ||
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            out.reached = true;
            out.problem = "Skyvane did not take the connection in time";
            return out;
        }
    }
    out.reached = true;
    // Skyvane may answer and close before it reads the request (it refuses
    // another user's peer at once), so a request it did not take still has
    // its answer read.
    const bool sent = sendAll(fd.get(), request + "\n", deadline);
    switch (readLine(fd.get(), kMaxReplyBytes, deadline, out.reply)) {
        case LineRead::Line:
            break;
        case LineRead::TimedOut:
            if (!sent) {
                out.problem = "Skyvane did not take the request";
                break;
            }
            out.problem = "Skyvane did not answer within " + std::to_string(wait.count()) + " ms";
            break;
        case LineRead::TooLong:
            out.problem = "Skyvane's answer is too long";
            break;
        case LineRead::Broken:
            out.problem = sent ? "Skyvane closed the connection without an answer"
                               : "Skyvane did not take the request";
            break;
    }
    if (!out.problem.empty())
        out.reply.clear();
    return out;
}

}  // namespace skv
