// The request head as it arrives: the line limits while bytes come in, then the parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/request_head.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  std::optional<quenderlin::net::Answer> refusal;
  const auto end = quenderlin::net::find_head_end(received, refusal);
  if (!refusal && end) {
    const auto parsed = quenderlin::net::parse_request_head(received.substr(0, *end));
    if (parsed.request) (void)parsed.request->header("X-Ts");
  }
  return 0;
}
