// Peak resident memory of the test process, for tests that bound what a
// decoder or a fit holds.
#pragma once

#ifdef _WIN32
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32
#endif
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <fstream>
#include <string>
#endif

namespace skvtest {

#ifdef _WIN32

// The peak working set in KiB, or -1 when the system does not tell.
inline long peakKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

// Windows keeps no peak that can be reset: a case measures how far it
// raises the process's high-water mark.
inline void resetPeak() {}

#else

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

#endif

}  // namespace skvtest
