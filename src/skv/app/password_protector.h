#pragma once
// Seals and opens the stored picture-server passwords with a secret that only
// the current user can read.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/outcome.h"

namespace skv {

// The prefixes of the stored fields each kind of protector seals: "skv1:"
// for a key file of the user's (libsodium), "skvd1:" for the Windows user's
// own secret (DPAPI). A field with a prefix of another kind is kept as it
// stands, never read as a password in the clear.
inline constexpr std::string_view kSodiumFieldPrefix = "skv1:";
inline constexpr std::string_view kDpapiFieldPrefix = "skvd1:";
inline constexpr std::string_view kSealedFieldPrefixes[] = {kSodiumFieldPrefix, kDpapiFieldPrefix};

class PasswordProtector {
  public:
    virtual ~PasswordProtector() = default;
    // The prefix of the fields this protector seals (one of kSealedFieldPrefixes).
    virtual std::string_view fieldPrefix() const { return kSodiumFieldPrefix; }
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
