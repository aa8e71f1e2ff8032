#include "protected_password.h"

#include <iostream>
#include <string_view>

#include "skv/core/base64.h"

namespace skv {

std::string protectPassword(PasswordProtector& protector, const std::string& plain) {
    if (plain.empty())
        return {};
    return kProtectedPasswordPrefix + base64Encode(protector.seal(plain));
}

std::string revealPassword(PasswordProtector& protector, const std::string& field,
                           const std::string& fieldName) {
    const std::string_view prefix = kProtectedPasswordPrefix;
    if (!field.starts_with(prefix))
        return field;
    const auto sealed = base64Decode(std::string_view(field).substr(prefix.size()));
    if (sealed) {
        if (auto plain = protector.open(*sealed))
            return *plain;
    }
    std::cerr << "skv: the stored password " << fieldName
              << " cannot be opened with this user's key (it was saved by another user, or "
                 "the file or the key was changed); it is used as an empty password until it "
                 "is entered again."
              << std::endl;
    return {};
}

}  // namespace skv
