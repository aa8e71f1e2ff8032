#pragma once
// What the running skv last reported, read from its one-entry message log
// (temp/message.dat of the application folder): "<date> <time>- <text>" and
// the kind on the next line, "0" for a picture that arrived.

#include <optional>
#include <string>

namespace skv {

struct SkvOutcome {
    bool pictureArrived = false;
    std::string sentence;  // for the window: when it arrived, or why not
};

// The outcome the log text tells, or nothing when it holds no entry. The
// text comes from a file others may write: control characters are dropped
// and a long entry is cut.
std::optional<SkvOutcome> readSkvOutcome(const std::string& logText);

}  // namespace skv
