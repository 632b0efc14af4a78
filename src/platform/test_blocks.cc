#include "platform/test_blocks.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "platform/file_system.h"

namespace {

std::atomic<long> blocks_asked{0};
std::atomic<long> block_refused{-1};

}  // namespace

namespace zorva::test_blocks {

void refuse(long number) {
  blocks_asked = 0;
  block_refused = number;
}

long asked() { return blocks_asked; }

}  // namespace zorva::test_blocks

// Every nothrow array allocation of the test program comes through here; only
// zorva's blocks are of kBlockSize bytes.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (size == zorva::kBlockSize && blocks_asked++ == block_refused) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
