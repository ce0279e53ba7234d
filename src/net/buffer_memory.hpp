#pragma once

namespace quenderlin::net {

// Connections buffer heads and bodies of up to a megabyte, and under a flood those buffers come
// and go by the thousand. glibc's allocator raises its threshold for mapping large blocks each
// time such a block is freed, after which they come from the heap and stay resident once freed:
// the process then holds several times the buffer budget. Fixes the threshold at 64 KB, so
// every large buffer is mapped and goes back to the system when it is freed. Elsewhere nothing.
void return_large_buffers_to_the_system() noexcept;

}  // namespace quenderlin::net
