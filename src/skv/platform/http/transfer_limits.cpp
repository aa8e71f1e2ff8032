#include "transfer_limits.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace skv {

namespace {

// The value of a setting, or the fallback when it is unset or unusable.
template <typename T>
T positiveSetting(const std::function<const char*(const char*)>& getenv, const char* name,
                  T fallback) {
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0) {
        std::cerr << "skv: ignoring " << name << "=\"" << text
                  << "\": it is not a whole number above 0; using " << fallback << std::endl;
        return fallback;
    }
    return static_cast<T>(value);
}

}  // namespace

TransferLimits transferLimitsFrom(const std::function<const char*(const char*)>& getenv) {
    TransferLimits limits;
    limits.maxSeconds = positiveSetting(getenv, "SKYVANE_MAX_TRANSFER_SECONDS", limits.maxSeconds);
    limits.maxBodyBytes =
        positiveSetting(getenv, "SKYVANE_MAX_DOWNLOAD_BYTES", limits.maxBodyBytes);
    return limits;
}

TransferLimits transferLimitsFromEnvironment() {
    return transferLimitsFrom([](const char* name) { return std::getenv(name); });
}

}  // namespace skv
