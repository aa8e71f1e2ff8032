#include "proxy_fields.h"

#include <arpa/inet.h>

namespace skv {

namespace {

bool meansNoPort(const std::string& port) {
    const std::size_t start = port.find_first_not_of(" \t");
    if (start == std::string::npos)
        return true;
    const std::size_t end = port.find_last_not_of(" \t");
    return port.substr(start, end - start + 1).find_first_not_of('0') == std::string::npos;
}

bool isIpAddress(const std::string& host) {
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

}  // namespace

std::string proxyHostShown(const ProxyHostColumns& stored) {
    if (stored.address.find_first_not_of(' ') != std::string::npos)
        return stored.address;
    return stored.name;
}

ProxyHostColumns proxyHostColumns(const std::string& host) {
    if (isIpAddress(host))
        return {host, ""};
    return {"", host};
}

std::string proxyPortShown(const std::string& stored) {
    return meansNoPort(stored) ? std::string() : stored;
}

std::string proxyPortToStore(const std::string& typed, const std::string& stored) {
    if (!typed.empty())
        return typed;
    return meansNoPort(stored) ? stored : "0";
}

}  // namespace skv
