#pragma once
// Where the Jet sample files are; tests skip, saying so, when they are absent.

#include <filesystem>
#include <string>

namespace dbtest {

inline std::filesystem::path jetDir() {
    return std::filesystem::path(SKYVANE_FIXTURES_DIR) / "jet";
}
inline std::filesystem::path jetSamplesDir() {
    return std::filesystem::path(SKYVANE_FIXTURES_DIR) / "jet-samples";
}

}  // namespace dbtest

#define SKIP_WITHOUT(dir)                    \
    if (!std::filesystem::is_directory(dir)) \
    GTEST_SKIP() << "Jet sample folder " << (dir) << " is absent (set SKYVANE_FIXTURES_DIR)"
