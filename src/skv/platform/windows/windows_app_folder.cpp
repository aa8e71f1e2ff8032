#include "skv/platform/windows/windows_app_folder.h"

#include <windows.h>
// windows.h first: the shell's headers need its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) {
    return utf8FromPath(path);
}

std::string lastError() {
    return windowsErrorText(::GetLastError());
}

DWORD attributesOf(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

bool isLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes each missing folder of path; an existing part must be a folder.
bool makeFolders(const fs::path& path, std::string& why) {
    fs::path part;
    for (const fs::path& name : path) {
        part /= name;
        if (!part.has_relative_path())
            continue;  // the drive or the share
        if (::CreateDirectoryW(part.c_str(), nullptr))
            continue;
        const DWORD error = ::GetLastError();
        const DWORD attributes = attributesOf(part);
        if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        why = "cannot create " + shown(part) + ": " +
              (error == ERROR_ALREADY_EXISTS ? std::string("a file of that name is in the way")
                                             : windowsErrorText(error));
        return false;
    }
    return true;
}

// Size and last-write time: enough to tell a file changed since it was
// seen, as every writer (the database engine, placefix, an editor) moves it.
struct Stamp {
    long long size = -1;
    long long written = -1;  // 100 ns units since 1601
    bool operator==(const Stamp&) const = default;
};

// The stamp of a regular file; none (size -1) for anything else.
Stamp stampOf(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return {};
    return {static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow),
            static_cast<long long>(
                (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                data.ftLastWriteTime.dwLowDateTime)};
}

struct Copied {
    Stamp installed;  // the installed file when it was copied
    Stamp copy;       // the copy right after copying
};
// By relative name in UTF-8 with '/' between folders, as on Linux.
using CopiesRecord = std::map<std::string, Copied>;

CopiesRecord readRecord(const fs::path& file) {
    CopiesRecord record;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Copied c;
        std::string name;
        if (fields >> c.installed.size >> c.installed.written >> c.copy.size >> c.copy.written &&
            fields.get() == ' ' && std::getline(fields, name) && !name.empty()) {
            record[name] = c;
        }
    }
    return record;
}

bool writeRecord(const fs::path& file, const CopiesRecord& record, std::string& why) {
    fs::path tmp = file;
    tmp += L".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& [name, c] : record) {
            out << c.installed.size << ' ' << c.installed.written << ' ' << c.copy.size << ' '
                << c.copy.written << ' ' << name << '\n';
        }
        out.flush();
        if (!out) {
            why = "cannot write " + shown(tmp);
            return false;
        }
    }
    if (!::MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = "cannot replace " + shown(file) + ": " + lastError();
        ::DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

// Copies src to dest through a sibling renamed into place, so a reader never
// sees half a file and a link planted at dest is replaced, not followed.
bool copyFile(const fs::path& src, const fs::path& dest, std::string& why) {
    static std::atomic<unsigned> counter{0};
    fs::path tmp = dest;
    tmp += L".copy-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    if (!::CopyFileW(src.c_str(), tmp.c_str(), TRUE)) {
        why = "cannot copy " + shown(src) + " to " + shown(tmp) + ": " + lastError();
        ::DeleteFileW(tmp.c_str());
        return false;
    }
    if (!::MoveFileExW(tmp.c_str(), dest.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = "cannot create " + shown(dest) + ": " + lastError();
        ::DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

// The data files of the program folder, relative to it: the tray icons and
// every regular file under database\ (links and other odd entries left out).
std::vector<fs::path> installedDataFiles(const fs::path& installed) {
    std::vector<fs::path> files;
    for (const wchar_t* icon : {L"goodcloud.ico", L"badcloud.ico"}) {
        if (stampOf(installed / icon).size >= 0)
            files.emplace_back(icon);
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(installed / L"database", ec), end; !ec && it != end;
         it.increment(ec)) {
        const DWORD attributes = attributesOf(it->path());
        if (isLink(attributes)) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                it.disable_recursion_pending();
            continue;
        }
        if (stampOf(it->path()).size < 0)
            continue;
        fs::path rel = it->path().lexically_relative(installed);
        // One line of the record per file.
        if (rel.native().find(L'\n') == std::wstring::npos)
            files.push_back(std::move(rel));
    }
    return files;
}

}  // namespace

fs::path windowsProgramFolder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0)
            return {};
        if (n < file.size()) {
            file.resize(n);
            return fs::path(file).parent_path();
        }
        file.resize(file.size() * 2);  // cut short: a longer path
    }
}

fs::path localAppDataFolder() {
    PWSTR folder = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

bool folderTakesFiles(const fs::path& folder) {
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const fs::path probe =
            folder / (L"skyvane-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(attempt));
        // Removed by the system as soon as it is closed.
        const HANDLE file =
            ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

std::string prepareWindowsUserFolder(const fs::path& folder) {
    std::string why;
    if (!makeFolders(folder, why))
        return why;
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "cannot examine the user application folder " + shown(folder) + ": " + lastError();
    if (isLink(attributes))
        return "the user application folder " + shown(folder) + " is not a real folder (a link?)";
    return {};
}

std::vector<std::string> fillUserFolderFromProgramFolder(const fs::path& installed,
                                                         const fs::path& userFolder) {
    std::vector<std::string> problems;
    const fs::path recordFile = userFolder / kWindowsCopiesRecord;
    CopiesRecord record = readRecord(recordFile);
    bool changed = false;
    for (const fs::path& rel : installedDataFiles(installed)) {
        const std::string name = utf8FromWide(rel.generic_wstring());
        const fs::path src = installed / rel;
        const fs::path dest = userFolder / rel;
        const Stamp now = stampOf(src);
        const Stamp mine = stampOf(dest);
        bool copy = false;
        if (mine.size < 0) {
            if (attributesOf(dest) != INVALID_FILE_ATTRIBUTES)
                continue;  // something else of the user's under that name: theirs
            copy = true;
        } else if (auto it = record.find(name); it != record.end()) {
            // Unchanged since copied, and the installed file is newer data.
            copy = it->second.copy == mine && !(it->second.installed == now);
        }
        if (!copy)
            continue;
        std::string why;
        if (!makeFolders(dest.parent_path(), why) || !copyFile(src, dest, why)) {
            problems.push_back(why);
            continue;
        }
        record[name] = {now, stampOf(dest)};
        changed = true;
    }
    std::string why;
    if (changed && !writeRecord(recordFile, record, why))
        problems.push_back(why);
    if (!makeFolders(userFolder / L"temp", why))
        problems.push_back(why);
    return problems;
}

AppFolderReport chooseWindowsAppPath(const fs::path& programFolder, const fs::path& localAppData,
                                     const std::function<bool(const fs::path&)>& writable) {
    AppFolderReport report;
    report.appPath = shown(programFolder);
    if (writable(programFolder))
        return report;

    const fs::path folder = localAppData.empty() ? fs::path() : localAppData / L"Skyvane";
    const std::string refusal =
        folder.empty() ? "Windows does not say where this user's local application data is"
                       : prepareWindowsUserFolder(folder);
    if (!refusal.empty()) {
        report.problems.push_back(refusal);
        report.problems.push_back("the program folder " + shown(programFolder) +
                                  " is used as it is, read-only: the message log and changes to "
                                  "the databases cannot be saved");
        return report;
    }
    report.problems = fillUserFolderFromProgramFolder(programFolder, folder);
    report.appPath = shown(folder);
    report.perUser = true;
    return report;
}

AppFolderReport WindowsAppFolder::choose() {
    const fs::path program = windowsProgramFolder();
    if (program.empty()) {
        AppFolderReport report;
        report.problems.push_back("Windows does not say where this program's file is.");
        return report;
    }
    return chooseWindowsAppPath(program, localAppDataFolder());
}

}  // namespace skv
