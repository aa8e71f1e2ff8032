#include "protected_password.h"

#include <string_view>

#include "skv/core/base64.h"

namespace skv {

std::string protectPassword(PasswordProtector& protector, const std::string& plain) {
    if (plain.empty())
        return {};
    return kProtectedPasswordPrefix + base64Encode(protector.seal(plain));
}

std::optional<std::string> revealPassword(PasswordProtector& protector, const std::string& field) {
    const std::string_view prefix = kProtectedPasswordPrefix;
    if (!field.starts_with(prefix))
        return field;
    const auto sealed = base64Decode(std::string_view(field).substr(prefix.size()));
    if (!sealed)
        return std::nullopt;
    return protector.open(*sealed);
}

}  // namespace skv
