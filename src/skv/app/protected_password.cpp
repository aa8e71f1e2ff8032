#include "protected_password.h"

#include <string_view>

#include "skv/core/base64.h"

namespace skv {

std::string protectPassword(PasswordProtector& protector, const std::string& plain) {
    if (plain.empty())
        return {};
    return std::string(protector.fieldPrefix()) + base64Encode(protector.seal(plain));
}

std::optional<std::string> revealPassword(PasswordProtector& protector, const std::string& field) {
    const std::string_view prefix = protector.fieldPrefix();
    if (!field.starts_with(prefix)) {
        for (const std::string_view sealedPrefix : kSealedFieldPrefixes) {
            if (field.starts_with(sealedPrefix))
                return std::nullopt;  // sealed elsewhere: kept, not sent
        }
        return field;
    }
    const auto sealed = base64Decode(std::string_view(field).substr(prefix.size()));
    if (!sealed)
        return std::nullopt;
    return protector.open(*sealed);
}

}  // namespace skv
