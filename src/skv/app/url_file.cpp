/*
 * Moves the six picture-address fields between the settings file, where passwords are sealed, and
 * the shared context, where they are plain. Reading checks that the file exists, bounds and parses
 * it, then opens both passwords; a failure before the passwords gives starting settings instead.
 * Writing seals a copy and replaces the file. Passwords that could not be opened link the two:
 * reading keeps their sealed form in the context and writing puts it back. Problems go to the sink
 * when one is set, otherwise to a box, stderr or the message log.
 */
#include "url_file.h"

#include <iostream>
#include <optional>
#include <vector>

#include "files/atomic_replace.h"
#include "files/bounded_read.h"
#include "runtime/runtime_error.h"
#include "skv/app/catalogue/catalogue_choice.h"
#include "skv/app/file_exists.h"
#include "skv/app/protected_password.h"
#include "skv/app/url_defaults.h"
#include "skv/app/url_file_format.h"

namespace skv {

namespace {

// Reads at most one byte more than a settings file may hold, so that an
// oversized file is seen as such without reading all of it.
std::optional<std::string> readBounded(const std::string& path) {
    files::BoundedRead read = files::readFileAtMost(path, kMaxUrlFileBytes + 1);
    if (read.status != files::ReadStatus::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

// The field to store for a password: a sealed field that could not be opened
// stays as it was read until a new password is entered.
std::string storedPassword(PasswordProtector& protector, const std::string& plain,
                           const std::string& unopened) {
    // An entered password wins over the kept sealed one; only an empty one gives way to it, so a
    // save after a failed opening does not lose the stored password.
    if (plain.empty() && !unopened.empty())
        return unopened;
    return protectPassword(protector, plain);
}

}  // namespace

UrlFile::UrlFile(SkvContext& ctx, Dialogs& dialogs, MessageLog& log, PasswordProtector& protector)
    : ctx_(ctx), dialogs_(dialogs), log_(log), protector_(protector) {}

std::string UrlFile::path() const {
    return ctx_.tempPath + "skvurl.dat";
}

void UrlFile::readurlfile() {
    // Cleared before any early return: a sealed field left from an earlier read would otherwise be
    // written back among settings it does not belong to.
    ctx_.unopenedPasswords = {};
    if (!fileexists(dialogs_, path())) {
        ctx_.UrlSettings = startingUrlSettings();
        return;
    }
    // Stays empty both when the bytes cannot be read and when they do not parse, so the checks
    // below treat the two alike.
    std::optional<UrlSettingsRecord> read;
    if (auto bytes = readBounded(path()))
        read = parseUrlFile(*bytes);
    if (!read && sink_) {
        sink_("The picture-address settings file " + path() +
              " cannot be read; the pictures of a new installation are shown instead.");
        ctx_.UrlSettings = startingUrlSettings();
        return;
    }
    if (!read) {
        dialogs_.messageBox(
            "Satellite file read error.  Resetting to default settings and continuing.", "Error",
            BoxIcon::Critical, BoxButtons::Ok);
        ctx_.UrlSettings = startingUrlSettings();
        return;
    }
    std::vector<std::string> unopened;
    // Opens one field in place. On failure the sealed text is kept aside and the field emptied, so
    // that sealed text is not taken for a plain password.
    const auto reveal = [&](std::string& field, std::string& keptSealed, const char* name) {
        if (auto plain = revealPassword(protector_, field)) {
            field = std::move(*plain);
            return;
        }
        keptSealed = field;
        field.clear();
        unopened.emplace_back(name);
    };
    // dpw goes first: reportUnopenedPasswords looks only at names[0] to tell whether dpw is among
    // the unopened ones.
    reveal(read->dpw, ctx_.unopenedPasswords.dpw, "dpw");
    reveal(read->npw, ctx_.unopenedPasswords.npw, "npw");
    ctx_.UrlSettings = std::move(*read);
    if (!unopened.empty())
        reportUnopenedPasswords(unopened);
}

UrlSettingsRecord UrlFile::startingUrlSettings() const {
    // Today's catalogue pictures for the home; the build's addresses only
    // when the catalogue cannot be used.
    return newInstallationUrlSettings(
        ctx_.appPath, ctx_.homePosition.latitude, ctx_.homePosition.longitude, defaultUrlSettings(),
        [this](const std::string& sentence) { warn(sentence); });
}

void UrlFile::reportUnopenedPasswords(const std::vector<std::string>& names) {
    const bool both = names.size() > 1;
    std::string text = both ? "The stored passwords " + names[0] + " and " + names[1]
                            : "The stored password " + names[0];
    const std::string problem = protector_.keyProblem();
    if (!problem.empty()) {
        text += " cannot be opened: " + problem + ".";
    } else {
        text += std::string(both ? " do" : " does") +
                " not open with this user's key (saved with another key, or the file was "
                "changed).";
    }
    text += std::string(both ? " They are" : " It is") +
            " kept as stored until the key is repaired or the password is entered again";
    if (names[0] == "dpw")
        text += "; meanwhile pictures are fetched without user id and password";
    text += ".";
    if (sink_) {
        sink_(text);
        return;
    }
    std::cerr << "skv: " << text << std::endl;
    log_.createqxmessage("1", text);
}

void UrlFile::warn(const std::string& sentence) const {
    if (sink_)
        sink_(sentence);
    else
        std::cerr << "skv: " << sentence << std::endl;
}

void UrlFile::writeurlfile() {
    try {
        // Sealing works on a copy, so the passwords in the context stay plain after a save.
        UrlSettingsRecord stored = ctx_.UrlSettings;
        stored.dpw = storedPassword(protector_, stored.dpw, ctx_.unopenedPasswords.dpw);
        stored.npw = storedPassword(protector_, stored.npw, ctx_.unopenedPasswords.npw);
        files::replaceFileAtomically(path(), formatUrlFile(stored),
                                     files::FilePermission::PrivateToUser);
    } catch (const rt::RuntimeError& e) {
        // With a sink set, the failure is told there and the message log is left alone.
        if (sink_) {
            sink_("The picture-address settings file " + path() +
                  " cannot be written: " + e.description());
            return;
        }
        log_.reporterror(e.description(), "skvfrm", "general", "writeurlfile");
    }
}

}  // namespace skv
