#pragma once
// What the proxy test says below skv's own status words, in plain language:
// which of the three parties (this computer's network, the proxy, the
// picture server) the fetch failed at, naming the host concerned.

#include <cstdint>
#include <string>

namespace skv {

struct FetchFacts {
    std::int32_t failure = 0;  // the fetch's failure number; 0 for none
    std::string description;   // its description ("502 Bad Gateway" for a status)
    std::string serverHost;    // the picture server of the address
    std::string proxyHost;     // the proxy named in the form; empty when none is used
    int proxyPort = 0;
};

// One or two sentences, or the empty text when the failure needs no more
// than skv's own words.
std::string explainFetchFailure(const FetchFacts& facts);

// The host part of an http(s) address: after "//", before the port, path,
// query or fragment, without user and password.
std::string addressHost(const std::string& address);

}  // namespace skv
