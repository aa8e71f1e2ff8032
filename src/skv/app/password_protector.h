#pragma once
// Seals and opens the stored picture-server passwords with a secret that only
// the current user can read.

#include <optional>
#include <string>

#include "runtime/outcome.h"

namespace skv {

class PasswordProtector {
  public:
    virtual ~PasswordProtector() = default;
    // The sealed bytes of a password. Raises rt::RuntimeError when the user's
    // secret cannot be read or created.
    virtual std::string seal(const std::string& plain) = 0;
    // The password, or nothing when the bytes were not sealed with this user's
    // secret or were changed since.
    virtual std::optional<std::string> open(const std::string& sealed) = 0;
    // After an open() that gave nothing: a sentence saying what is wrong with
    // the user's key (missing, readable by others, unreadable), or success
    // when the key is sound and the bytes just do not open with it.
    virtual rt::Outcome keyState() const { return rt::Outcome::success(); }
};

}  // namespace skv
