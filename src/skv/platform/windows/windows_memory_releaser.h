#pragma once
// Gives the C library's free heap pages back to the system after an update
// with _heapmin, which compacts the C library's heap (HeapCompact) and
// releases its free, uncommitted ranges.

#include "skv/app/program_ports.h"

namespace skv {

class WindowsMemoryReleaser : public MemoryReleaser {
  public:
    void releaseFreeMemory() override;
};

}  // namespace skv
