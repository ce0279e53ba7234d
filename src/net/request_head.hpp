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

// Finds where a head ends while its bytes arrive, and checks the line limits on the way. Each
// call looks only at the bytes added since the one before, so a head that comes in small pieces
// costs no more to scan than one that comes at once.
class HeadScanner {
 public:
  // `received` is every byte of the connection so far (the bytes of earlier calls unchanged).
  // Returns the offset just past the empty line that ends the head, or nothing while it is
  // incomplete; sets `refusal` when a limit is already broken.
  std::optional<std::size_t> scan(std::string_view received, std::optional<Answer>& refusal);

 private:
  std::size_t line_start_ = 0;  // where the line being read begins
  std::size_t scanned_ = 0;     // bytes already looked at
  std::size_t lines_ = 0;       // non-empty lines so far, the request line included
};

// The same for bytes looked at all at once.
std::optional<std::size_t> find_head_end(std::string_view received, std::optional<Answer>& refusal);

// Parses a complete head (request line, header lines, empty line) with Beast's request parser.
ParsedHead parse_request_head(std::string_view head);

}  // namespace quenderlin::net
