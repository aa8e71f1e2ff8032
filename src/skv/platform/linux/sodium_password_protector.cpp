#include "sodium_password_protector.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "files/posix/unique_fd.h"
#include "runtime/runtime_error.h"

namespace skv {

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;

void makeParentFolder(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = file.substr(0, slash);
    makeParentFolder(folder);
    ::mkdir(folder.c_str(), 0700);
}

bool readKey(int fd, std::string& key) {
    key.assign(kKeyBytes, '\0');
    std::size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t n = ::read(fd, key.data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    char extra;
    return ::read(fd, &extra, 1) == 0;
}

}  // namespace

SodiumPasswordProtector::SodiumPasswordProtector(std::string keyFile)
    : keyFile_(std::move(keyFile)) {
    if (sodium_init() < 0) {
        std::cerr << "skv: libsodium cannot start; passwords cannot be sealed" << std::endl;
    }
}

void SodiumPasswordProtector::raiseKeyError(const std::string& what, int err) {
    keyProblem_ = "the password key file " + keyFile_ + " " + what;
    rt::raise(err != 0 ? rt::fileErrorNumber(err) : rt::kPermissionDenied);
}

const std::string& SodiumPasswordProtector::key(bool create) {
    if (!key_.empty())
        return key_;
    files::UniqueFd fd(::open(keyFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() && errno == ENOENT && create) {
        makeParentFolder(keyFile_);
        std::string fresh(kKeyBytes, '\0');
        randombytes_buf(fresh.data(), fresh.size());
        files::UniqueFd out(
            ::open(keyFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (out.valid()) {
            const bool written = ::write(out.get(), fresh.data(), fresh.size()) ==
                                     static_cast<ssize_t>(fresh.size()) &&
                                 ::fsync(out.get()) == 0;
            const int err = errno;
            out.reset();
            if (!written) {
                ::unlink(keyFile_.c_str());
                raiseKeyError("cannot be written", err);
            }
        } else if (errno != EEXIST) {
            raiseKeyError("cannot be created", errno);
        }
        // Made just now, or by another skv at the same moment: read it back.
        fd.reset(::open(keyFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    }
    if (!fd.valid()) {
        const int err = errno;
        raiseKeyError(std::string("cannot be opened (") + std::strerror(err) + ")", err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        fd.reset();
        raiseKeyError(
            "is not a file of this user that only this user can read (mode 0600), so it is not "
            "used",
            0);
    }
    std::string loaded;
    const bool ok = readKey(fd.get(), loaded);
    fd.reset();
    if (!ok)
        raiseKeyError("does not hold a key of 32 bytes", 0);
    key_ = std::move(loaded);
    return key_;
}

std::string SodiumPasswordProtector::seal(const std::string& plain) {
    keyProblem_.clear();
    const std::string* k = nullptr;
    try {
        k = &key(true);
    } catch (const rt::RuntimeError&) {
        std::cerr << "skv: " << keyProblem_ << std::endl;
        throw;
    }
    std::string out(kNonceBytes + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    crypto_secretbox_easy(nonce + kNonceBytes, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char*>(k->data()));
    return out;
}

std::optional<std::string> SodiumPasswordProtector::open(const std::string& sealed) {
    keyProblem_.clear();
    if (sealed.size() < kNonceBytes + crypto_secretbox_MACBYTES)
        return std::nullopt;
    std::string k;
    try {
        k = key(false);
    } catch (const rt::RuntimeError&) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kNonceBytes - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + kNonceBytes, sealed.size() - kNonceBytes, nonce,
                                   reinterpret_cast<const unsigned char*>(k.data())) != 0) {
        return std::nullopt;
    }
    return plain;
}

std::string SodiumPasswordProtector::keyProblem() const {
    return keyProblem_;
}

std::string defaultPasswordKeyFile() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/skyvane/key";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/skyvane/key";
}

}  // namespace skv
