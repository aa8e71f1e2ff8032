#include "skv/platform/free_memory.h"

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

}  // namespace skv
