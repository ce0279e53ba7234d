#pragma once

#include <functional>
#include <optional>
#include <string>

#include "net/http_types.hpp"

namespace quenderlin::net {

// The largest body accepted: a phone's signed command for a phrase of 10 000 emoji (the longest
// text form, 12 bytes of JSON each) is 160 056 bytes; one of 10 000 CJK characters 80 056.
inline constexpr long long MAX_BODY_BYTES = 262144;

// Reads exactly `count` bytes of the body; nothing when the stream ends first or a read fails.
using ExactReader = std::function<std::optional<std::string>(std::size_t count)>;

// The body text, or why there is none: a refusal to answer, or neither (the connection closes).
struct BodyResult {
  std::optional<std::string> body;
  std::optional<Answer> refusal;
};

// Validates and bounds the announced length before a byte of the body is read, then reads it and
// decodes it as UTF-8 with U+FFFD for invalid sequences. An absent header counts as "0".
BodyResult read_body(const std::optional<std::string>& content_length, const ExactReader& read_exact);

}  // namespace quenderlin::net
