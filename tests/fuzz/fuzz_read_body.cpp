// The body reading: the first line is the Content-Length text, the rest the bytes on the wire.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  std::optional<std::string> length;
  if (line_end != std::string::npos) length = input.substr(0, line_end);
  const std::string wire = line_end == std::string::npos ? input : input.substr(line_end + 1);
  const quenderlin::net::ExactReader reader = [&wire](std::size_t count) -> std::optional<std::string> {
    if (count > wire.size()) return std::nullopt;
    return wire.substr(0, count);
  };
  (void)quenderlin::net::read_body(length, reader);
  return 0;
}
