#include <malloc.h>

#include "base/allocator.hpp"

namespace quenderlin::base {
namespace {

// glibc gives every thread that meets a locked arena a new one, up to eight per CPU; each keeps
// what its threads freed. Two are enough for the few threads that run at once here.
constexpr int ARENAS = 2;
// Blocks from this size on are mapped on their own and unmapped when freed. Fixed, it also stops
// glibc from raising the threshold after the first large free, which left later large blocks in
// the heap for good (the card's surfaces, the connections' head and body buffers).
constexpr int MAPPED_FROM_BYTES = 64 * 1024;

}  // namespace

void tune_allocator_for_long_life() noexcept {
  mallopt(M_ARENA_MAX, ARENAS);
  mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
}

void release_free_memory() noexcept { malloc_trim(0); }

}  // namespace quenderlin::base
