#pragma once
// The system's proxy for an address, for the automatic proxy modes: the
// proxy environment variables when any is set (libcurl applies them itself,
// with no_proxy), otherwise the desktop's settings through libproxy when the
// program was built with it, otherwise none.

#include <string>

namespace skv {

struct SystemProxy {
    enum class Kind { FromEnvironment, Direct, Proxy };
    Kind kind = Kind::Direct;
    std::string address;  // with Kind::Proxy: "http://host:port" or "socks5://host:port"
};

class SystemProxyFinder {
  public:
    SystemProxyFinder();
    ~SystemProxyFinder();
    SystemProxyFinder(const SystemProxyFinder&) = delete;
    SystemProxyFinder& operator=(const SystemProxyFinder&) = delete;

    SystemProxy find(const std::string& url);

    // True when the proxy environment variables decide.
    static bool environmentHasProxy();

  private:
    void* factory_ = nullptr;  // libproxy's factory, made at first use
};

}  // namespace skv
