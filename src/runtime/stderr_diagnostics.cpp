#include "stderr_diagnostics.h"

#include <iostream>
#include <mutex>
#include <string>

namespace rt {

void StderrDiagnostics::report(std::string_view sentence) {
    // One write of the whole line, so that lines from two threads never mix.
    std::string line(sentence);
    line += '\n';
    static std::mutex writing;
    const std::lock_guard<std::mutex> lock(writing);
    std::cerr << line << std::flush;
}

}  // namespace rt
