#pragma once
// How much memory this process holds, for checks that repeated work leaves
// nothing behind.
//
// Thread-safe, does not throw, does not block.

#include <cstddef>

namespace vesk::platform {

/// Bytes the process's memory allocator has handed out and not yet had back.
std::size_t heapBytesInUse();

/// Bytes of the process's memory that are resident; 0 when the system cannot say.
std::size_t residentBytes();

}  // namespace vesk::platform
