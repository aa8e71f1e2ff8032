#pragma once
// Seals passwords with the Windows user's own secret (DPAPI:
// CryptProtectData/CryptUnprotectData, no user interface), so only this user
// on this computer opens them. Its fields carry the prefix "skvd1:"; a field
// sealed by another kind of protector, or by another user, is kept as it
// stands by the settings file.

#include <optional>
#include <string>

#include "skv/app/password_protector.h"

namespace skv {

class DpapiPasswordProtector : public PasswordProtector {
  public:
    std::string_view fieldPrefix() const override { return kDpapiFieldPrefix; }
    // Raises rt::RuntimeError when the system cannot seal.
    std::string seal(const std::string& plain) override;
    std::optional<std::string> open(const std::string& sealed) override;
};

}  // namespace skv
