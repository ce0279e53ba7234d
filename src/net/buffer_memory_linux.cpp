#include <malloc.h>

#include "net/buffer_memory.hpp"

namespace quenderlin::net {

void return_large_buffers_to_the_system() noexcept { (void)::mallopt(M_MMAP_THRESHOLD, 64 * 1024); }

}  // namespace quenderlin::net
