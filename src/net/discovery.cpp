#include "net/discovery.hpp"

#include <vector>

#include "base/utf8.hpp"

namespace quenderlin::net {
namespace {

// The characters that count as white space when a request is stripped: ASCII blanks, the
// information separators, and the Unicode space, line and paragraph separators.
bool is_white_space(std::uint32_t cp) {
  if ((cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20)) return true;
  if (cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
  if (cp >= 0x2000 && cp <= 0x200A) return true;
  return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_discovery_request(std::string_view payload) {
  if (!base::is_valid_utf8(payload)) return false;
  std::vector<std::uint32_t> cps;
  for (std::size_t pos = 0; pos < payload.size();) cps.push_back(base::next_code_point(payload, pos));
  std::size_t first = 0, last = cps.size();
  while (first < last && is_white_space(cps[first])) ++first;
  while (last > first && is_white_space(cps[last - 1])) --last;
  const std::string_view magic = DISCOVERY_MAGIC;
  if (last - first != magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (cps[first + i] != static_cast<unsigned char>(magic[i])) return false;
  }
  return true;
}

std::string discovery_reply(const std::string& ip, int port, const std::string& hostname) {
  return std::string(DISCOVERY_RESPONSE) + ":" + ip + ":" + std::to_string(port) + ":" + hostname;
}

std::string discovery_bind_failure_line(int udp_port, const std::string& reason) {
  return "  [discovery] could not bind UDP " + std::to_string(udp_port) + ": " + reason + "\n";
}

void run_discovery_server(int port, const std::string& hostname) {
  run_discovery_server_on(DISCOVERY_PORT, port, hostname, {});
}

}  // namespace quenderlin::net
