#include "skv/platform/wallpaper/wallpaper_files.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace skv {

namespace fs = std::filesystem;

namespace {

const std::string kPrefix = "wallpaper-";
const std::string kSuffix = ".bmp";

std::optional<std::uint64_t> numberOf(const std::string& name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.rfind(kPrefix, 0) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return std::nullopt;
    }
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size() - kSuffix.size();
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return n;
}

}  // namespace

std::string freshWallpaperFile(const std::string& bmpPath, std::string& error) {
    std::error_code ec;
    const fs::path source = fs::absolute(bmpPath, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    const fs::path folder = source.parent_path();

    std::vector<std::pair<std::uint64_t, fs::path>> existing;
    std::uint64_t next = 1;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (const auto n = numberOf(entry.path().filename().string())) {
            existing.emplace_back(*n, entry.path());
            if (*n >= next)
                next = *n + 1;
        }
    }
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return {};
    }

    const fs::path target = folder / (kPrefix + std::to_string(next) + kSuffix);
    fs::create_hard_link(source, target, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        error = "cannot make " + target.string() + ": " + ec.message();
        return {};
    }
    // Keep the new file and the one shown before it.
    for (const auto& [n, path] : existing) {
        if (n + 1 < next)
            fs::remove(path, ec);
    }
    return target.string();
}

}  // namespace skv
