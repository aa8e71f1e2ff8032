/*
 * Formats one message as two lines and replaces the log file with it, so the log holds just the
 * latest entry. createqxmessage and reporterror call each other: the reporter logs through
 * createqxmessage, which reports its own write failure through the reporter. The reportingFailure_
 * flag ends that circle after one extra attempt.
 */
#include "message_log.h"

#include <cstdio>
#include <iostream>

#include "files/atomic_replace.h"
#include "runtime/runtime_error.h"
#include "skv/core/outside_text.h"

namespace skv {

namespace {

std::string twoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The log may hold addresses and server texts: only its user reads it.
constexpr files::FilePermission kLogPermission = files::FilePermission::PrivateToUser;

}  // namespace

MessageLog::MessageLog(SkvContext& ctx, const Clock& clock, DateTimeSeparators separators)
    : ctx_(ctx), clock_(clock), separators_(std::move(separators)) {}

std::string MessageLog::path() const {
    return ctx_.appPath + "/temp/message.dat";
}

std::string MessageLog::formatEntry(const std::string& kind, const std::string& text) const {
    const LocalDateTime t = clock_.now();
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char year[16];
    std::snprintf(year, sizeof year, "%04d", t.year);
    // With "/" and ":" as separators, 18 December 2026 at 00:05:09 starts the entry as "12/18/2026
    // 12:05:09 AM- ".
    std::string line = twoDigits(t.month) + separators_.date + twoDigits(t.day) + separators_.date +
                       year + " " + twoDigits(hour12) + separators_.time + twoDigits(t.minute) +
                       separators_.time + twoDigits(t.second) + (t.hour < 12 ? " AM" : " PM") +
                       "- " + blankControlCharacters(text) + "\r\n";
    // Whatever the texts hold, the entry stays two lines.
    return line + blankControlCharacters(kind) + "\r\n";
}

void MessageLog::createqxmessage(const std::string& kind, const std::string& text) {
    try {
        files::replaceFileAtomically(path(), formatEntry(kind, text), kLogPermission);
    } catch (const rt::RuntimeError& e) {
        if (reportingFailure_) {
            // The log itself cannot be written: reporting that through the log
            // again would never end.
            std::cerr << "skv: cannot write the message log " << path() << ": " << e.description()
                      << ". The message was: " << blankControlCharacters(text) << std::endl;
            return;
        }
        // Set before the report, because reporterror comes straight back here; if that write fails
        // too, the branch above sends the report to stderr. Clearing it afterwards lets a later
        // failure be reported again.
        reportingFailure_ = true;
        reporterror(e.description(), "kelftp2", "general", "createqxmessage");
        reportingFailure_ = false;
    }
}

rt::Int16 MessageLog::reporterror(const std::string& errortext, const std::string& modulelabel,
                                  const std::string& sectionlabel,
                                  const std::string& procedurelabel) {
    // The text stays in the context even when the log cannot be written. A failed createqxmessage
    // also comes through here and replaces whatever logMessage held before.
    ctx_.logMessage = "KELEngine error: " + errortext + " occurred in " + modulelabel + ", " +
                      sectionlabel + ", " + procedurelabel;
    createqxmessage("3", ctx_.logMessage);
    return 0;
}

}  // namespace skv
