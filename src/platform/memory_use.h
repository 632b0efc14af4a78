// How the process asks the system for memory.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/file_system.h"

namespace zorva {

// Keeps the blocks that a run reads and writes files in (kBlockSize) in the heap,
// which grows once by enough for a run's few of them and is not given back until
// the process ends: the C library would otherwise map and unmap the first block
// and grow and shrink the heap around later ones, a system call each. Memory that
// is not written to costs nothing, so the run's peak stays what it uses. Called
// by zorva before anything else; elsewhere than with the GNU C library, nothing.
inline void keep_blocks_in_the_heap() {
#if defined(__GLIBC__)
  constexpr int kHeapStep = 4 * static_cast<int>(kBlockSize);
  mallopt(M_MMAP_THRESHOLD, kHeapStep);
  mallopt(M_TOP_PAD, kHeapStep);
  mallopt(M_TRIM_THRESHOLD, 2 * kHeapStep);
#endif
}

}  // namespace zorva
