#pragma once
// Helpers for checking the engine's raised errors.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/runtime_error.h"

namespace dbtest {

struct Raised {
    std::int32_t number = 0;  // 0 = nothing raised
    std::string description;
};

inline Raised raisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {};
}

// A file's bytes in one read (database files are megabytes; reading them a
// character at a time is slow under the sanitizers).
inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace dbtest
