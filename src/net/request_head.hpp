#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/http_types.hpp"

namespace quenderlin::net {

inline constexpr std::size_t MAX_REQUEST_LINE = 8192;
inline constexpr std::size_t MAX_HEADER_LINE = 8192;
inline constexpr std::size_t MAX_HEADERS = 100;

// The request line and headers, or the framework's refusal of them.
struct ParsedHead {
  std::optional<Request> request;
  std::optional<Answer> refusal;              // 400, 414, 431, 501 or 505
  std::optional<std::string> content_length;  // first Content-Length value, as sent
};

// Where the head ends in the bytes received so far: the offset just past the empty line, or
// nothing while it is incomplete. Sets `refusal` when a limit is already broken.
std::optional<std::size_t> find_head_end(std::string_view received, std::optional<Answer>& refusal);

// Parses a complete head (request line, header lines, empty line) with Beast's request parser.
ParsedHead parse_request_head(std::string_view head);

}  // namespace quenderlin::net
