#pragma once
// Host look-up on a resolver thread: writing a name starts getaddrinfo on a
// thread of its own; reading gives "0.0.0.0" until the address is known.

#include <memory>
#include <string>

#include "skv/retrieval/host_lookup.h"

namespace skv {

class ResolverHostLookup : public HostLookup {
  public:
    ResolverHostLookup();
    // Abandons a look-up still running without waiting for it.
    ~ResolverHostLookup() override;
    ResolverHostLookup(const ResolverHostLookup&) = delete;
    ResolverHostLookup& operator=(const ResolverHostLookup&) = delete;

    // The empty name answers with this machine's loopback address at once, so
    // that addresses connect cannot take apart still go on to the fetch. A
    // user part ("user:pw@") and a port (":8080") are left out of the look-up.
    void setHostName(const std::string& name) override;
    std::string hostAddress() override;

    // True once the current look-up has ended, found or not.
    bool lookupFinished() const;

    // The name that is looked up for a host text.
    static std::string resolvableName(const std::string& name);

  private:
    struct Job;
    std::shared_ptr<Job> current_;
};

}  // namespace skv
