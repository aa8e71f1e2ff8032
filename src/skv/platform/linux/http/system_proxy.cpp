#include "system_proxy.h"

#include <cstdlib>
#include <iostream>

#ifdef SKYVANE_HAVE_LIBPROXY
#include <proxy.h>
#endif

namespace skv {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

SystemProxyFinder::SystemProxyFinder() = default;

SystemProxyFinder::~SystemProxyFinder() {
#ifdef SKYVANE_HAVE_LIBPROXY
    if (factory_ != nullptr)
        px_proxy_factory_free(static_cast<pxProxyFactory*>(factory_));
#endif
}

bool SystemProxyFinder::environmentHasProxy() {
    // The variables libcurl reads (it ignores upper-case HTTP_PROXY on purpose).
    return isSet("http_proxy") || isSet("https_proxy") || isSet("HTTPS_PROXY") ||
           isSet("all_proxy") || isSet("ALL_PROXY");
}

SystemProxy SystemProxyFinder::find(const std::string& url) {
    if (environmentHasProxy())
        return {SystemProxy::Kind::FromEnvironment, {}};
#ifdef SKYVANE_HAVE_LIBPROXY
    if (factory_ == nullptr)
        factory_ = px_proxy_factory_new();
    if (factory_ == nullptr) {
        std::cerr << "skv: libproxy could not start; downloading without a proxy" << std::endl;
        return {};
    }
    char** proxies =
        px_proxy_factory_get_proxies(static_cast<pxProxyFactory*>(factory_), url.c_str());
    SystemProxy result;
    if (proxies != nullptr && proxies[0] != nullptr) {
        const std::string first = proxies[0];
        for (const char* scheme : {"http://", "socks5://", "socks4://", "socks://"}) {
            if (first.rfind(scheme, 0) == 0)
                result = {SystemProxy::Kind::Proxy, first};
        }
    }
    if (proxies != nullptr)
        px_proxy_factory_free_proxies(proxies);
    return result;
#else
    (void)url;
    return {};
#endif
}

}  // namespace skv
