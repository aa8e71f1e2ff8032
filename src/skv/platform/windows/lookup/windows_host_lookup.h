#pragma once
// Host look-up on a resolver thread: writing a name starts GetAddrInfoW on a
// thread of its own; reading gives "0.0.0.0" until the address is known.
// The outcomes are those of the Linux look-up: the first IPv4 address, else
// the first IPv6 one; "0.0.0.0" for a name that does not resolve. How long a
// look-up may take is bounded by the fetch's pre-check, which reads the
// address until its time is up.

#include <memory>
#include <string>

#include "skv/retrieval/host_lookup.h"

namespace skv {

class WindowsHostLookup : public HostLookup {
  public:
    WindowsHostLookup();
    // Abandons a look-up still running without waiting for it.
    ~WindowsHostLookup() override;
    WindowsHostLookup(const WindowsHostLookup&) = delete;
    WindowsHostLookup& operator=(const WindowsHostLookup&) = delete;

    // The empty name answers with this machine's loopback address at once,
    // and a dotted address with itself. A user part ("user:pw@") and a port
    // (":8080") are left out of the look-up.
    void setHostName(const std::string& name) override;
    std::string hostAddress() override;

    // True once the current look-up has ended, found or not.
    bool lookupFinished() const;

  private:
    struct Job;
    std::shared_ptr<Job> current_;
};

}  // namespace skv
