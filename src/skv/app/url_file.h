#pragma once
// The picture-address settings file, tempPath + "skvurl.dat": read once at
// start-up, written after each accepted change and at shutdown.

#include <functional>
#include <string>
#include <vector>

#include "skv/app/password_protector.h"
#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/core/ports.h"

namespace skv {

class UrlFile {
  public:
    UrlFile(SkvContext& ctx, Dialogs& dialogs, MessageLog& log, PasswordProtector& protector);

    std::string path() const;

    // Another program that keeps this file (skyvane-settings) gets every
    // problem of reading and writing it as one sentence through `sink`,
    // instead of skv's boxes, message log and stderr.
    using ProblemSink = std::function<void(const std::string&)>;
    void reportProblemsTo(ProblemSink sink) { sink_ = std::move(sink); }

    // Fills UrlSettings from the file; a missing file (a new installation)
    // gives the catalogue's pictures for the home, or the build's defaults
    // when the catalogue cannot be used (stderr says why); an unreadable or
    // malformed one the read-error box and then the same six values as a
    // missing file. A sealed password that this user's key cannot open reads as
    // empty and is kept in unopenedPasswords; what is wrong is said once, on
    // stderr and in the message log (kind "1").
    void readurlfile();

    // Replaces the file with UrlSettings (passwords sealed; a sealed field
    // that could not be opened is written back as it was read while its
    // password is empty). A file that cannot be written is reported to the
    // message log; the old file stays.
    void writeurlfile();

  private:
    // What a missing or unreadable file is replaced by.
    UrlSettingsRecord startingUrlSettings() const;
    void reportUnopenedPasswords(const std::vector<std::string>& names);
    void warn(const std::string& sentence) const;

    SkvContext& ctx_;
    Dialogs& dialogs_;
    MessageLog& log_;
    PasswordProtector& protector_;
    ProblemSink sink_;
};

}  // namespace skv
