#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenderlin::net {

// One request as the handlers see it. The target and the header values are the received bytes
// taken as ISO-8859-1 and held as UTF-8 text, so they can be signed as the phone signed them.
struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint32_t peer = 0;  // the sender's IPv4 address in host byte order (0 when not known)

  // Whether it came over the loopback interface (127.0.0.0/8), that is, from this computer.
  bool from_loopback() const { return (peer >> 24) == 127; }

  // The first header of that name, matched without regard to case; empty text when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// One answer. A signed answer carries its signature in x_sig; its body is the envelope text.
struct Answer {
  int status = 200;
  std::string body;
  std::optional<std::string> x_sig;
};

}  // namespace quenderlin::net
