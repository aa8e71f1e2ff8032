#pragma once
// The stored form of a password field: the protector's prefix ("skv1:" on
// Linux) followed by the base64 of the sealed bytes. A field without any
// sealed prefix is a password written in the clear by older files and is read
// as it stands.

#include <optional>
#include <string>

#include "skv/app/password_protector.h"

namespace skv {

// The field to store for a password; the empty password stays empty.
// Raises rt::RuntimeError when the password cannot be sealed.
std::string protectPassword(PasswordProtector& protector, const std::string& plain);

// The password a stored field holds; nothing for a field with the
// protector's prefix that does not open with this user's secret, or with the
// prefix of another kind of protector.
std::optional<std::string> revealPassword(PasswordProtector& protector, const std::string& field);

}  // namespace skv
