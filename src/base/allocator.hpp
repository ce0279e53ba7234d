#pragma once

namespace quenderlin::base {

// Settings of the C library's allocator for a process that stays in the background all day:
// few arenas, so that the memory a burst of connection threads used lies in heaps that can be
// handed back, and large blocks (a card surface, a connection's buffers) mapped on their own, so
// that freeing one hands it back at once. Call before the second thread starts.
void tune_allocator_for_long_life() noexcept;

// Hands the free memory that the allocator holds back to the system: the free whole pages of its
// heaps. It walks every heap, so call it once after a burst or a window, never per request.
void release_free_memory() noexcept;

}  // namespace quenderlin::base
