#pragma once
// The stored form of a password field: "skv1:" followed by the base64 of the
// sealed bytes. A field without that prefix is a password written in the
// clear by older files and is read as it stands.

#include <optional>
#include <string>

#include "skv/app/password_protector.h"

namespace skv {

inline constexpr char kProtectedPasswordPrefix[] = "skv1:";

// The field to store for a password; the empty password stays empty.
// Raises rt::RuntimeError when the password cannot be sealed.
std::string protectPassword(PasswordProtector& protector, const std::string& plain);

// The password a stored field holds; nothing for a field with the prefix
// that does not open with this user's secret.
std::optional<std::string> revealPassword(PasswordProtector& protector, const std::string& field);

}  // namespace skv
