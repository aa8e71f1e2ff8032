#pragma once
// The proxy as the settings window shows it: one host field where the
// preference record has an address column and a name column, and an empty
// port for "no port" where the record may hold "0".

#include <string>

namespace skv {

struct ProxyHostColumns {
    std::string address;  // kelproxyidaddress: an IP address
    std::string name;     // kelproxyidname: a host name
};

// What the host field shows: the address column when it holds something
// (skv uses it first), otherwise the name column.
std::string proxyHostShown(const ProxyHostColumns& stored);

// The columns for a host the user typed: an IPv4 or IPv6 address goes to the
// address column, anything else to the name column; the other is emptied.
ProxyHostColumns proxyHostColumns(const std::string& host);

// What the port field shows: empty for a port that means none (empty or 0).
std::string proxyPortShown(const std::string& stored);

// The port to store for what the field holds: an empty field keeps a stored
// value that already means none, otherwise stores "0".
std::string proxyPortToStore(const std::string& typed, const std::string& stored);

}  // namespace skv
