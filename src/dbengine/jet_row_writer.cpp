#include "jet_row_writer.h"

#include <filesystem>
#include <system_error>

#include "errors.h"
#include "files/folder_sync.h"
#include "files/positional_file.h"
#include "jet_file.h"
#include "jet_index_check.h"

namespace dbengine::jet {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ioFailure(const std::string& path, const std::string& what,
                            const std::error_code& error) {
    fail(kErrDiskIo, "The record in " + quoted(path) + " was not changed: " + what + " (" +
                         error.message() + "). The file is left as it was.");
}

// Opens the database for writing and takes a write lock on all of it, so
// that no other program that locks the file is using it.
files::PositionalFile openExclusively(const std::string& path) {
    const fs::path lockFile = fs::path(path).replace_extension(".ldb");
    std::error_code ec;
    if (fs::exists(lockFile, ec)) {
        fail(kErrLocked,
             "The database " + quoted(path) + " is locked by another program (its lock file " +
                 quoted(lockFile.filename().string()) + " exists); nothing was changed.");
    }
    files::PositionalFile file;
    std::error_code error;
    if (!file.open(path, files::FileAccess::ReadWrite, error)) {
        if (error == std::errc::permission_denied || error == std::errc::read_only_file_system ||
            error == std::errc::operation_not_permitted) {
            fail(kErrReadOnly, "Cannot update: the database " + quoted(path) +
                                   " is read-only for this user; nothing was changed.");
        }
        ioFailure(path, "it cannot be opened for writing", error);
    }
    if (!file.tryLockExclusively(error)) {
        fail(kErrLocked, "The database " + quoted(path) +
                             " is locked by another program; nothing was changed.");
    }
    return file;
}

void copyFile(const files::PositionalFile& from, files::PositionalFile& to,
              const std::string& path) {
    std::vector<char> buffer(1 << 20);
    std::uint64_t at = 0;
    std::error_code error;
    for (;;) {
        const std::optional<std::size_t> got =
            from.readSomeAt(at, buffer.data(), buffer.size(), error);
        if (!got)
            ioFailure(path, "reading it failed", error);
        if (*got == 0)
            return;
        if (!to.writeAt(at, buffer.data(), *got, error))
            ioFailure(path, "writing its copy failed", error);
        at += *got;
    }
}

void writeCopy(const files::PositionalFile& original, const std::string& path,
               const std::string& copy, const std::map<std::uint32_t, Page>& pages,
               std::size_t pageSize) {
    std::error_code error;
    const fs::perms mode = fs::status(path, error).permissions();
    if (error)
        ioFailure(path, "its mode cannot be read", error);
    fs::remove(copy, error);  // a copy left by an interrupted run
    files::PositionalFile out;
    if (!out.createNew(copy, error))
        ioFailure(path, "its copy cannot be made beside it", error);
    try {
        fs::permissions(copy, mode, fs::perm_options::replace, error);
        if (error)
            ioFailure(path, "its copy cannot take its mode", error);
        copyFile(original, out, path);
        for (const auto& [n, page] : pages) {
            if (!out.writeAt(std::uint64_t{n} * pageSize, page.data(), pageSize, error))
                ioFailure(path, "writing its copy failed", error);
        }
        if (!out.flushToDisk(error))
            ioFailure(path, "its copy cannot be flushed", error);
    } catch (...) {
        out.close();
        fs::remove(copy, error);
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
    fs::create_hard_link(path, orig, ec);
    if (!ec)
        return;
    const std::string partial = orig + ".writing";
    ec.clear();
    if (fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec))
        fs::rename(partial, orig, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        ioFailure(path, "its original cannot be kept as " + quoted(orig), ec);
    }
}

}  // namespace

void updateJetRow(const std::string& path, const std::string& tableName, std::uint32_t dataPage,
                  std::uint16_t dataRow, const std::vector<FieldChange>& changes,
                  const WriteHooks& hooks) {
    const files::PositionalFile held = openExclusively(path);
    // Opening refuses encrypted and password-protected files.
    JetFile reader(path);
    const JetPageFile& original = reader.pages();
    const TableLayout table = readTableLayout(reader, tableName);
    const RowId home = homeOfRow(original, table, dataPage, dataRow);
    const auto pages = planRowUpdate(original, table, home, changes);
    if (pages.empty())
        return;
    const std::string copy = path + ".writing";
    writeCopy(held, path, copy, pages, original.pageSize());
    const auto problems = checkCopy(original, copy, tableName, pages);
    std::error_code ignored;
    if (!problems.empty()) {
        fs::remove(copy, ignored);
        fail(kErrCorrupt, "The record in " + quoted(path) +
                              " was not changed: the check of the written copy found that " +
                              problems.front() + ". The file is left as it was.");
    }
    if (hooks.beforeReplace)
        hooks.beforeReplace(copy);
    try {
        keepFirstOriginal(path);
    } catch (...) {
        fs::remove(copy, ignored);
        throw;
    }
    std::error_code error;
    fs::rename(copy, path, error);
    if (error) {
        fs::remove(copy, ignored);
        ioFailure(path, "the checked copy cannot replace it", error);
    }
    files::syncFolder(fs::path(path).parent_path());
}

}  // namespace dbengine::jet
