#include "net/descriptor_limit.hpp"

namespace quenderlin::net {

// Winsock sockets are kernel handles, with no per-process soft limit to raise.
void raise_descriptor_limit() noexcept {}

}  // namespace quenderlin::net
