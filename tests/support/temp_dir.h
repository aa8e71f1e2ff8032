#pragma once
// A private temporary folder for one test, removed with everything in it.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace skvtest {

// Where a test makes folders that a child running as another user must
// reach: the temporary folder when every folder on its way lets others pass,
// otherwise /tmp. TMPDIR may be private to the user running the tests (PAM's
// per-user temporary folders set it so).
inline std::filesystem::path tempFolderOthersCanReach() {
#ifdef _WIN32
    return std::filesystem::temp_directory_path();  // no other users' runs there
#else
    std::error_code ec;
    const std::filesystem::path temp =
        std::filesystem::canonical(std::filesystem::temp_directory_path(ec), ec);
    if (ec)
        return "/tmp";
    for (std::filesystem::path p = temp;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return "/tmp";
        if (p == p.parent_path())
            return temp;
    }
#endif
}

class TempDir {
  public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // In the folder `base` instead of the temporary folder.
    explicit TempDir(const std::filesystem::path& base) {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only when the folder is new.
        std::random_device seed;
        std::mt19937 pick(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = base / ("skyvane-test-" + std::to_string(pick()));
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("could not make a test folder in " + base.string());
#else
        std::string tmpl = (base / "skyvane-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
#ifdef _WIN32
        // Windows removes no read-only file: clear the attribute first.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
#endif
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    std::string str() const {
        return path_.string();
    }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace skvtest
