// Stands in for skv in the two-user test of the private working folder: finds
// the folder the way skv does at start-up, says which it is, waits until the
// test has had its chance to swap links, then writes every kind of working
// file there the way skv writes it.
// Usage: temp_folder_probe <go file>   (writes once <go file> exists)

#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/atomic_replace.h"
#include "skv/platform/linux/private_temp_folder.h"
#include "skv/platform/linux/working_files.h"

namespace {

bool writeNew(const std::string& path, const std::string& bytes) {
    std::string why;
    const int fd = skv::createWorkingFile(path, why);
    if (fd < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

bool writeBeside(const std::string& path, const std::string& bytes) {
    std::string sibling, why;
    const int fd = skv::createSiblingFile(path, sibling, why);
    if (fd < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok && skv::replaceWithSibling(sibling, path, why);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: temp_folder_probe <go file>\n");
        return 2;
    }
    const std::string folder = skv::privateTempFolder();
    std::printf("%s\n", folder.c_str());
    std::fflush(stdout);
    for (int i = 0; i < 300 && ::access(argv[1], F_OK) != 0; ++i) ::usleep(100000);

    std::string why;
    bool ok = writeNew(folder + "temp.gif", "download") && writeNew(folder + "temp.png", "png") &&
              writeBeside(folder + "temp.bmp", "bitmap") &&
              skv::copyWorkingFile(folder + "temp.bmp", folder + "wallpaper-2.bmp", why);
    try {
        files::replaceFileAtomically(folder + "skvurl.dat", "\"a\",\"\",\"\"\r\n",
                                     files::FilePermission::ReadableByOthers);
    } catch (...) {
        ok = false;
    }
    std::printf("%s\n", ok ? "written" : "not written");
    return ok ? 0 : 1;
}
