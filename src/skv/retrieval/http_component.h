#pragma once
// The HTTP client component a fetch drives: properties that are written and
// read one at a time, an action that performs the transfer, and four events
// delivered on the calling thread while the transfer runs. Every member may
// raise rt::RuntimeError with a failure number and a description.

#include <cstdint>
#include <string>

namespace skv {

// Receiver of the component's events.
class HttpEvents {
  public:
    virtual ~HttpEvents() = default;
    // The component met a failure it wants the user to see.
    virtual void onTransferError(std::int16_t code, const std::string& description) = 0;
    // One header line of the response.
    virtual void onHeader(const std::string& field, const std::string& value) = 0;
    // The response body starts.
    virtual void onStartTransfer() = 0;
    // Bytes of the body received so far.
    virtual void onTransferProgress(std::int32_t bytesTransferred) = 0;
};

enum class HttpAction : std::int32_t { Reset = 0, Get = 1 };

// Connection type through the proxy: plain requests, or a CONNECT tunnel.
inline constexpr std::int32_t kProxyDirect = 0;
inline constexpr std::int32_t kProxyTunnel = 3;

class HttpComponent {
  public:
    virtual ~HttpComponent() = default;

    virtual void setEvents(HttpEvents* events) = 0;

    // One-time switch made before the first request.
    virtual void setConfigured(bool on) = 0;
    virtual void setUrl(const std::string& url) = 0;
    virtual void setProxyConnectionType(std::int32_t type) = 0;
    // true: the proxy host "*" means the system's proxy, used with the
    // automatic-proxy credentials when a user id is set. false: the proxy host
    // is a name.
    virtual void setAutomaticProxy(bool on) = 0;
    virtual void setProxyHost(const std::string& host) = 0;
    // Credentials for the system's proxy in automatic mode; an empty user id
    // sends none.
    virtual void setAutomaticProxyCredentials(const std::string& user,
                                              const std::string& password) = 0;
    virtual void setProxyPort(std::int32_t port) = 0;
    virtual void setUser(const std::string& user) = 0;
    virtual void setPassword(const std::string& password) = 0;
    // The authorization value derived from the user and password last written.
    virtual std::string authorization() = 0;
    // The host of the request address (with its port when it names one).
    virtual std::string host() = 0;
    // Extra request header lines, each ended by CR LF. A "Host:" line always
    // names the host of the request it goes with, also after a redirection.
    virtual void setOtherHeaders(const std::string& lines) = 0;
    // The file that receives the body.
    virtual void setLocalFile(const std::string& path) = 0;
    // Numeric setting applied to each transfer: a time limit in seconds for the
    // whole transfer; -1 keeps the component's own limit.
    virtual void setTransferSetting(std::int32_t value) = 0;
    // Get performs the whole transfer and returns when it has ended; Reset
    // readies the component after a failure.
    virtual void setAction(HttpAction action) = 0;
};

}  // namespace skv
