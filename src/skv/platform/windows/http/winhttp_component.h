#pragma once
// The HTTP component over WinHTTP. A transfer runs WinHTTP's synchronous
// calls on a worker thread while the calling (window) thread waits, handling
// its pending window messages and handing it the component's events as they
// come, as the libcurl adapter does: a menu, a dialog or a message box keeps
// working meanwhile, and the call still returns only when the transfer has
// ended. (WinHTTP's asynchronous mode would deliver its callbacks on
// WinHTTP's own threads all the same; the synchronous calls on one worker
// keep the bounds of a transfer in one straight loop.)
//
// Redirections are followed here, not by WinHTTP, so that each one passes
// the rules of redirect_guard.h and the same limit of ten.
//
// Through a proxy WinHTTP itself chooses the way: a CONNECT tunnel for an
// https address, the absolute address in a plain request for an http one,
// whichever connection type is set (it has no tunnel for plain http).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "files/positional_file.h"
#include "skv/core/ports.h"
#include "skv/platform/common/http/redirect_guard.h"
#include "skv/platform/common/http/transfer_events.h"
#include "skv/platform/common/http/transfer_limits.h"
#include "skv/retrieval/http_component.h"

namespace skv {

class WinHttpComponent : public HttpComponent {
  public:
    explicit WinHttpComponent(EventPump& pump);
    ~WinHttpComponent() override;
    WinHttpComponent(const WinHttpComponent&) = delete;
    WinHttpComponent& operator=(const WinHttpComponent&) = delete;

    // A transfer that receives nothing for this long (also while connecting)
    // ends as a connection time-out. 60 seconds unless set.
    void setStallSeconds(long seconds) { stallSeconds_ = seconds; }
    // The bounds of every transfer.
    void setLimits(const TransferLimits& limits) { limits_ = limits; }

    void setEvents(HttpEvents* events) override { events_ = events; }
    // WinHTTP is set up for each transfer; the switch needs nothing more.
    void setConfigured(bool) override {}
    void setUrl(const std::string& url) override { url_ = url; }
    // WinHTTP chooses the connection type itself (see above).
    void setProxyConnectionType(std::int32_t) override {}
    void setAutomaticProxy(bool on) override { automaticProxy_ = on; }
    void setProxyHost(const std::string& host) override { proxyHost_ = host; }
    void setAutomaticProxyCredentials(const std::string& user,
                                      const std::string& password) override {
        automaticProxyUser_ = user;
        automaticProxyPassword_ = password;
    }
    void setProxyPort(std::int32_t port) override { proxyPort_ = port; }
    void setUser(const std::string& user) override { user_ = user; }
    void setPassword(const std::string& password) override { password_ = password; }
    // "Basic " + base64(user ":" password).
    std::string authorization() override;
    // Host of the request address, with ":port" when the address names one;
    // the empty text for an address that cannot be taken apart.
    std::string host() override;
    void setOtherHeaders(const std::string& lines) override { otherHeaders_ = lines; }
    void setLocalFile(const std::string& path) override { localFile_ = path; }
    // A value above 0 limits a whole transfer to that many seconds, never
    // beyond the limit of setLimits; -1 (what the fetch writes) keeps that
    // limit.
    void setTransferSetting(std::int32_t value) override { transferSetting_ = value; }
    void setAction(HttpAction action) override;

  private:
    struct Hop;
    void perform();
    // The worker's part: every request of the transfer, redirections included.
    void transfer();
    void runHop(Hop& hop);
    void readBody(void* request);
    // Runs the transfer on a worker while this thread handles its events.
    void runTransfer();
    void pumpEvents(bool force);
    // Milliseconds left of the whole transfer, at most the stall bound.
    unsigned long waitBound() const;
    [[noreturn]] void failWith(unsigned long error, const char* step);
    void discardPartialFile();
    [[noreturn]] void refuseBody(std::int64_t bytes);
    [[noreturn]] void refuseRedirect(const std::string& sentence);
    void progress(bool force);
    // The connection WinHTTP is about to open (its status callback).
    void connectingTo(const std::wstring& address);
    static void __stdcall onStatus(void* handle, std::uintptr_t context, unsigned long status,
                                   void* information, unsigned long length);
    // Closes the running request so that a blocked call returns.
    void cancelRequest();

    EventPump& pump_;
    HttpEvents* events_ = nullptr;

    std::string url_;
    bool automaticProxy_ = false;
    std::string proxyHost_;
    std::int32_t proxyPort_ = 0;
    std::string user_;
    std::string password_;
    std::string automaticProxyUser_;
    std::string automaticProxyPassword_;
    std::string otherHeaders_;
    std::string localFile_;
    std::int32_t transferSetting_ = -1;
    long stallSeconds_ = 60;
    TransferLimits limits_;
    RedirectGuard redirectGuard_;

    // One transfer.
    bool busy_ = false;
    std::chrono::steady_clock::time_point deadline_;
    files::PositionalFile file_;
    std::int64_t bodyBytes_ = 0;
    std::int64_t reportedBytes_ = -1;
    bool bodyStarted_ = false;
    // A connection of this hop goes to the server itself (no proxy between).
    bool direct_ = true;
    std::string refusedRedirect_;
    // Bytes of the answer WinHTTP has received for the latest request.
    std::uint64_t answerBytes_ = 0;
    std::exception_ptr failure_;
    std::atomic<bool> abandon_{false};
    std::mutex requestMutex_;
    void* liveRequest_ = nullptr;
    TransferEvents transferEvents_;
    std::chrono::steady_clock::time_point lastPump_;
    std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace skv
