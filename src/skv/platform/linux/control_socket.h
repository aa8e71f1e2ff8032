#pragma once
// The control channel over a Unix socket, both of its ends, without an
// event loop. The socket "skv.sock" lives beside the single-instance lock in
// the user's private folder (instanceLockFolder: 0700, owned by the user);
// it has mode 0600, and skv answers only a peer of its own user (checked
// with SO_PEERCRED), one client at a time, one request line each, read
// within a short time-out. The protocol is control_protocol.h.

#include <chrono>
#include <functional>
#include <string>

#include "files/posix/unique_fd.h"

namespace skv {

inline constexpr const char* kControlSocketName = "skv.sock";

// "skv.sock" beside the lock file at lockPath, or the empty text.
std::string controlSocketPathBeside(const std::string& lockPath);

// skv's end: listens on the socket and serves one waiting client at a time.
class ControlSocketServer {
  public:
    // A client that sends no full line within readTimeout is refused.
    explicit ControlSocketServer(
        std::chrono::milliseconds readTimeout = std::chrono::milliseconds(1000))
        : readTimeout_(readTimeout) {}
    // Closes the socket and removes its file when the file is still this one's.
    ~ControlSocketServer();
    ControlSocketServer(const ControlSocketServer&) = delete;
    ControlSocketServer& operator=(const ControlSocketServer&) = delete;

    // Makes the socket at path (mode 0600) and listens on it. The folder
    // must be a real folder (no symbolic link) of this user, closed to
    // others; a socket of this user left at path by an skv that ended is
    // replaced, anything else there is refused. The empty text or why not.
    std::string listen(const std::string& path);
    // The listening descriptor to watch for readability, -1 before listen.
    int fd() const { return listening_.get(); }
    // Takes one waiting client, if any: a peer of another user gets a
    // refusal; otherwise its request line (without the line feed) goes to
    // answer, whose reply is sent back. Never blocks longer than the
    // time-out.
    void serveOne(const std::function<std::string(const std::string& request)>& answer);

  private:
    std::chrono::milliseconds readTimeout_;
    files::UniqueFd listening_;
    std::string path_;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

struct ControlExchange {
    bool reached = false;  // a skv listened on the socket
    std::string reply;     // its reply line without the line feed
    std::string problem;   // why there is no reply (empty when nobody listens)
};

// The other end: sends one request line (without its line feed) to the
// socket at path and reads the reply, within `wait`. Nobody listening (no
// socket, or one that nobody serves) is not a problem: reached is false.
ControlExchange askControlSocket(const std::string& path, const std::string& request,
                                 std::chrono::milliseconds wait);

}  // namespace skv
