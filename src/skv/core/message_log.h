#pragma once
// The one-entry message log (temp/message.dat under the application folder)
// and the log-only error reporter.

#include <string>

#include "runtime/numeric.h"
#include "skv/core/context.h"
#include "skv/core/ports.h"

namespace skv {

class MessageLog {
  public:
    MessageLog(SkvContext& ctx, const Clock& clock, DateTimeSeparators separators);

    // Replaces the log with one entry: "<date> <time>- <text>" and the kind,
    // each line ended by CR LF. A write failure is reported once through
    // reporterror; a failure while reporting goes to stderr and stops there.
    void createqxmessage(const std::string& kind, const std::string& text);

    // Builds "KELEngine error: <errortext> occurred in <module>, <section>,
    // <procedure>" into logMessage, logs it with kind "3", returns 0.
    rt::Int16 reporterror(const std::string& errortext, const std::string& modulelabel,
                          const std::string& sectionlabel, const std::string& procedurelabel);

    // The path of the log file.
    std::string path() const;

    // The two lines of one entry, without writing them.
    std::string formatEntry(const std::string& kind, const std::string& text) const;

  private:
    SkvContext& ctx_;
    const Clock& clock_;
    DateTimeSeparators separators_;
    bool reportingFailure_ = false;
};

}  // namespace skv
