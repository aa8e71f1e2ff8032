// Peak resident memory of the test process, for tests that bound what a
// decoder or a fit holds.
#pragma once

#include <fstream>
#include <string>

namespace skvtest {

// VmHWM in KiB, or -1 when /proc does not tell.
inline long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Resets the peak to the present size, so each case measures its own peak.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace skvtest
