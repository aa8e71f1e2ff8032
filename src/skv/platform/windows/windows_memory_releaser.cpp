#include "skv/platform/windows/windows_memory_releaser.h"

#include <malloc.h>

namespace skv {

void WindowsMemoryReleaser::releaseFreeMemory() {
    _heapmin();
}

}  // namespace skv
