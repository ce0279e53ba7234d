// Discovery datagrams, as received into the responder's buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A receive never hands over more than the buffer holds, so longer inputs are cut to that size
  // and not skipped.
  if (size > quenderlin::net::DISCOVERY_BUFFER_BYTES) size = quenderlin::net::DISCOVERY_BUFFER_BYTES;
  (void)quenderlin::net::is_discovery_request(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
