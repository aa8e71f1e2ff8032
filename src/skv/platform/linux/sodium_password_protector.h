#pragma once
// Seals passwords with XSalsa20-Poly1305 (libsodium's secretbox) under a
// 32-byte key kept in a file only the user can read.

#include <optional>
#include <string>

#include "skv/app/password_protector.h"

namespace skv {

class SodiumPasswordProtector : public PasswordProtector {
  public:
    // keyFile is created (mode 0600, its folder 0700) the first time a
    // password is sealed.
    explicit SodiumPasswordProtector(std::string keyFile);

    std::string seal(const std::string& plain) override;
    std::optional<std::string> open(const std::string& sealed) override;
    std::string keyProblem() const override;

  private:
    // Remembers what is wrong with the key file and raises the runtime error
    // of errno err (permission denied when 0).
    [[noreturn]] void raiseKeyError(const std::string& what, int err);
    // The key, read or (when create is true and there is no file) made.
    // Raises rt::RuntimeError when it cannot be had.
    const std::string& key(bool create);

    std::string keyFile_;
    std::string key_;
    std::string keyProblem_;
};

// $XDG_CONFIG_HOME/skyvane/key, default $HOME/.config/skyvane/key.
std::string defaultPasswordKeyFile();

}  // namespace skv
