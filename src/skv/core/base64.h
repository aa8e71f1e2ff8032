#pragma once
// Standard base64 (RFC 4648, with padding). Its alphabet has no comma and no
// double quote, so an encoded value fits in one quoted settings field.

#include <optional>
#include <string>
#include <string_view>

namespace skv {

std::string base64Encode(std::string_view bytes);
// Nothing when the text is not canonical padded base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace skv
