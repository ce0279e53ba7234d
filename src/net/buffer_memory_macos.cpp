#include "net/buffer_memory.hpp"

namespace quenderlin::net {

// The system's allocator gives large blocks back by itself.
void return_large_buffers_to_the_system() noexcept {}

}  // namespace quenderlin::net
