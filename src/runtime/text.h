#pragma once
// Letter-case conversion of the runtime: ASCII letters change, every other
// byte (digits, punctuation, UTF-8 sequences) stays as it is.

#include <string>

namespace rt {

std::string ucase(std::string text);
std::string lcase(std::string text);

}  // namespace rt
