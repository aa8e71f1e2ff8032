#pragma once
// Hands the heap's free pages back to the system. An update decodes a
// picture of tens of megabytes on a worker thread; the allocator keeps the
// freed buffers of medium pictures in that thread's arena, so without this
// the program would stay at its peak size between updates.

namespace skv {

// Returns free heap memory of every thread's arena to the system; does
// nothing where the C library offers no way to do so.
void releaseFreeMemory();

}  // namespace skv
