#include "jet_row_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "errors.h"
#include "jet_file.h"
#include "jet_index_check.h"

namespace dbengine::jet {

namespace {

namespace fs = std::filesystem;

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void ioFailure(const std::string& path, const std::string& what, int error) {
    fail(kErrDiskIo, "The record in " + quoted(path) + " was not changed: " + what + " (" +
                         std::strerror(error) + "). The file is left as it was.");
}

// Opens the database for writing and takes a write lock on all of it, so
// that no other program that locks the file is using it.
int openExclusively(const std::string& path) {
    const fs::path lockFile = fs::path(path).replace_extension(".ldb");
    std::error_code ec;
    if (fs::exists(lockFile, ec)) {
        fail(kErrLocked,
             "The database " + quoted(path) + " is locked by another program (its lock file " +
                 quoted(lockFile.filename().string()) + " exists); nothing was changed.");
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM) {
            fail(kErrReadOnly, "Cannot update: the database " + quoted(path) +
                                   " is read-only for this user; nothing was changed.");
        }
        ioFailure(path, "it cannot be opened for writing", errno);
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        fail(kErrLocked, "The database " + quoted(path) +
                             " is locked by another program; nothing was changed.");
    }
    return fd;
}

void copyFile(int from, int to, const std::string& path) {
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0)
            ioFailure(path, "reading it failed", errno);
        if (got == 0)
            return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), at + done);
            if (put < 0)
                ioFailure(path, "writing its copy failed", errno);
            done += put;
        }
        at += got;
    }
}

void writeCopy(int original, const std::string& path, const std::string& copy,
               const std::map<std::uint32_t, Page>& pages, std::size_t pageSize) {
    struct stat st {};
    if (::fstat(original, &st) != 0)
        ioFailure(path, "its mode cannot be read", errno);
    ::unlink(copy.c_str());  // a copy left by an interrupted run
    Fd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        ioFailure(path, "its copy cannot be made beside it", errno);
    try {
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            ioFailure(path, "its copy cannot take its mode", errno);
        copyFile(original, out.get(), path);
        for (const auto& [n, page] : pages) {
            if (::pwrite(out.get(), page.data(), pageSize, static_cast<off_t>(n) * pageSize) !=
                static_cast<ssize_t>(pageSize))
                ioFailure(path, "writing its copy failed", errno);
        }
        if (::fsync(out.get()) != 0)
            ioFailure(path, "its copy cannot be flushed", errno);
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
}

std::vector<std::string> checkCopy(const JetPageFile& original, const std::string& copyPath,
                                   const std::string& tableName,
                                   const std::map<std::uint32_t, Page>& pages) {
    std::vector<std::string> problems;
    try {
        JetFile copyReader(copyPath);
        const JetPageFile& copy = copyReader.pages();
        std::set<std::uint32_t> changed;
        for (const auto& [n, page] : pages) {
            changed.insert(n);
            if (readPage(copy, n) != page)
                problems.push_back("page " + std::to_string(n) + " reads back differently");
        }
        for (std::uint32_t n : unexpectedlyChangedPages(original, copy, changed))
            problems.push_back("page " + std::to_string(n) + " changed unexpectedly");
        const TableLayout table = readTableLayout(copyReader, tableName);
        for (auto& p : checkTableIndexes(copy, table)) problems.push_back(std::move(p));
        // The engine's own reader reads every row of the changed table.
        JetTable rows(copyReader, tableName);
        std::vector<std::size_t> all(rows.columns().size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        rows.scan(all, [](const RowRef&, const std::vector<Value>&) {});
    } catch (const std::exception& e) {
        problems.push_back(std::string("reading it back failed: ") + e.what());
    }
    return problems;
}

void keepFirstOriginal(const std::string& path) {
    const std::string orig = path + ".orig";
    std::error_code ec;
    if (fs::exists(orig, ec))
        return;
    // A second name for the original's bytes: once the copy replaces the
    // file, the .orig name holds the original alone.
    if (::link(path.c_str(), orig.c_str()) == 0)
        return;
    const std::string partial = orig + ".writing";
    if (!fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec) ||
        ::rename(partial.c_str(), orig.c_str()) != 0) {
        ::unlink(partial.c_str());
        ioFailure(path, "its original cannot be kept as " + quoted(orig), errno ? errno : EIO);
    }
}

}  // namespace

void updateJetRow(const std::string& path, const std::string& tableName, std::uint32_t dataPage,
                  std::uint16_t dataRow, const std::vector<FieldChange>& changes,
                  const WriteHooks& hooks) {
    const Fd held(openExclusively(path));
    // Opening refuses encrypted and password-protected files.
    JetFile reader(path);
    const JetPageFile& original = reader.pages();
    const TableLayout table = readTableLayout(reader, tableName);
    const RowId home = homeOfRow(original, table, dataPage, dataRow);
    const auto pages = planRowUpdate(original, table, home, changes);
    if (pages.empty())
        return;
    const std::string copy = path + ".writing";
    writeCopy(held.get(), path, copy, pages, original.pageSize());
    const auto problems = checkCopy(original, copy, tableName, pages);
    if (!problems.empty()) {
        ::unlink(copy.c_str());
        fail(kErrCorrupt, "The record in " + quoted(path) +
                              " was not changed: the check of the written copy found that " +
                              problems.front() + ". The file is left as it was.");
    }
    if (hooks.beforeReplace)
        hooks.beforeReplace(copy);
    try {
        keepFirstOriginal(path);
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    if (::rename(copy.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(copy.c_str());
        ioFailure(path, "the checked copy cannot replace it", error);
    }
    const Fd dir(
        ::open(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

}  // namespace dbengine::jet
