#pragma once
// Hands the heap's free pages back to the system. An update decodes a
// picture of tens of megabytes on a worker thread; the allocator keeps the
// freed buffers of medium pictures in that thread's arena, so without this
// the program would stay at its peak size between updates.

namespace skv {

// Returns free heap memory of every thread's arena to the system; does
// nothing where the C library offers no way to do so.
void releaseFreeMemory();

// From here on blocks of a megabyte or more (picture rows, decoded
// pictures, bitmaps) get pages of their own that go back to the system when
// freed. Otherwise glibc raises its thresholds after the first large block:
// a screen-sized picture then lands at the top of a worker's arena, which no
// trim gives back. Call once at start-up, before any thread starts.
void keepLargeBlocksOutOfTheHeap();

}  // namespace skv
