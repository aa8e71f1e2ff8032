#include "skv/platform/linux/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace skv {

void releaseFreeMemory() {
#if defined(__GLIBC__)
    // Trims the top of every arena and releases whole free pages inside them.
    malloc_trim(0);
#endif
}

void keepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
    // Setting either threshold also ends glibc's raising of them.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
#endif
}

}  // namespace skv
