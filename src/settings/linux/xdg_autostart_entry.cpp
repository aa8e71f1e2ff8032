/*
 * Keeps skv's start at login in one desktop entry file and reads the current state back from it.
 * The user's own entry decides when it can be opened; otherwise the first system-wide entry found
 * does. The same function makes the text for writing and for the check whether a write is needed,
 * so the two agree byte for byte. Writing replaces the file as a whole and reports a runtime error
 * as a failed outcome.
 */
#include "settings/linux/xdg_autostart_entry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "files/atomic_replace.h"
#include "runtime/runtime_error.h"

namespace skv {

std::string autostartEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over as if unset, since it would make the path depend on the
    // current folder.
    if (config && config[0] == '/')
        return std::string(config) + "/autostart/skyvane.desktop";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/autostart/skyvane.desktop";
    return {};
}

std::string desktopExecQuoted(const std::string& program) {
    std::string out = "\"";
    for (const char c : program) {
        // A quoting backslash, itself escaped because Exec is a string value.
        if (c == '\\')
            out += "\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            out += "\\\\";
        // A % starts a field code in Exec, so a literal one is doubled: 50% becomes 50%%.
        if (c == '%')
            out += '%';
        // The character follows its prefix: a backslash comes out as four, and a $ as two
        // backslashes and the $.
        out += c;
    }
    return out + "\"";
}

namespace {

// A string value of a desktop entry: a backslash is written twice, and a
// line break (which a path may hold) would end the line.
std::string desktopStringValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Exec is a command line and needs the quoting above; TryExec is a bare path and takes only the
// escapes of a string value.
std::string autostartEntryText(const std::string& skvProgram, bool on) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Skyvane\n"
        "Comment=Keeps the desktop wallpaper showing a current weather-satellite picture\n"
        "Exec=" +
        desktopExecQuoted(skvProgram) +
        "\n"
        "Terminal=false\n";
    // Without the program (a removed package) the session skips the entry
    // instead of trying to start a missing file at every login.
    if (on)
        text += "TryExec=" + desktopStringValue(skvProgram) + "\n";
    // entryShown compares whole lines with Hidden=true, so this spelling and that check must
    // change together.
    text += on ? "X-GNOME-Autostart-enabled=true\n" : "Hidden=true\n";
    return text;
}

namespace {

// Only a whole line equal to one of the two switches the entry off; an empty file counts as shown.
// At most 199 lines are examined, which bounds the work on a file of any length.
bool entryShown(std::ifstream& in) {
    std::string line;
    int lines = 0;
    while (std::getline(in, line) && ++lines < 200) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

}  // namespace

bool autostartEntryCurrent(const std::string& path, const std::string& skvProgram, bool on) {
    // The effective state comes first: if it differs from the wanted one, a write is needed
    // whatever the text says.
    if (on != autostartEntryOn(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;  // a system-wide entry serves
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The right state is not enough: an entry that names another program path differs here and so
    // gets rewritten.
    return text == autostartEntryText(skvProgram, on);
}

bool autostartEntryOn(const std::string& path) {
    if (std::ifstream in(path); in)
        return entryShown(in);
    // No entry of the user's own: a system-wide one starts skv too.
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // An unset and an empty variable both mean the default folder.
    std::stringstream list(dirs && *dirs ? dirs : "/etc/xdg");
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (dir.empty() || dir[0] != '/')
            continue;
        // The first folder in the list that has an entry settles the answer, so a hidden entry
        // there outweighs a shown one in a later folder.
        if (std::ifstream in(dir + "/autostart/skyvane.desktop"); in)
            return entryShown(in);
    }
    return false;
}

rt::Outcome writeAutostartEntry(const std::string& path, const std::string& skvProgram, bool on) {
    if (path.empty())
        return rt::Outcome::failure(
            "The autostart entry cannot be written: neither XDG_CONFIG_HOME nor HOME names a "
            "folder.");
    // For /home/u/.config/autostart/skyvane.desktop these are the autostart folder and .config. No
    // folder above those two is made. The result for the parent is ignored, because a parent that
    // is really missing makes the next mkdir fail with the reason.
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return rt::Outcome::failure("The autostart folder " + folder +
                                    " cannot be made: " + std::strerror(errno) + ".");
    try {
        files::replaceFileAtomically(path, autostartEntryText(skvProgram, on),
                                     files::FilePermission::ReadableByOthers);
    } catch (const rt::RuntimeError& e) {
        return rt::Outcome::failure("The autostart entry " + path +
                                    " cannot be written: " + e.description());
    }
    return rt::Outcome::success();
}

std::unique_ptr<Autostart> makeAutostart(const std::string& place, const std::string& skvProgram) {
    return std::make_unique<XdgAutostartEntry>(place, skvProgram);
}

}  // namespace skv
