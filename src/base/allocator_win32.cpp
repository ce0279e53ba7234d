#include <windows.h>

#include <malloc.h>

#include "base/allocator.hpp"

namespace quenderlin::base {

// The process heap's low-fragmentation front end needs no settings.
void tune_allocator_for_long_life() noexcept {}

void release_free_memory() noexcept {
  _heapmin();
  HeapCompact(GetProcessHeap(), 0);
}

}  // namespace quenderlin::base
