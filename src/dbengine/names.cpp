#include "names.h"

namespace dbengine {

namespace {
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string normalizedKey(std::string_view key) {
    std::size_t end = key.size();
    while (end > 0 && key[end - 1] == ' ') --end;
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) out.push_back(lower(key[i]));
    return out;
}

}  // namespace dbengine
