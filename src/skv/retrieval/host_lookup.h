#pragma once
// The host look-up a fetch's pre-check uses: writing a name starts its
// look-up; reading the address gives "0.0.0.0" until one is known. Either
// access may raise rt::RuntimeError.

#include <string>

namespace skv {

inline constexpr const char* kNoAddress = "0.0.0.0";

class HostLookup {
  public:
    virtual ~HostLookup() = default;
    // Starts looking the name up; an earlier look-up still running is abandoned.
    virtual void setHostName(const std::string& name) = 0;
    // The address found, in dotted form, or "0.0.0.0" while none is known.
    virtual std::string hostAddress() = 0;
};

}  // namespace skv
