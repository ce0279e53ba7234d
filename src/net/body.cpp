#include "net/body.hpp"

#include "net/routes.hpp"
#include "base/utf8.hpp"

namespace quenderlin::net {
namespace {

enum class LengthKind { valid, not_integer, negative, too_large };

struct Length {
  LengthKind kind;
  std::size_t value = 0;
};

Length parse_content_length(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return {LengthKind::not_integer};
  long long value = 0;
  bool overflow = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return {LengthKind::not_integer};
    if (!overflow) {
      value = value * 10 + (c - '0');
      overflow = value > MAX_BODY_BYTES;
    }
  }
  if (negative && value != 0) return {LengthKind::negative};
  if (overflow) return {LengthKind::too_large};
  return {LengthKind::valid, static_cast<std::size_t>(value)};
}

}  // namespace

BodyResult read_body(const std::optional<std::string>& content_length, const ExactReader& read_exact) {
  const Length length = parse_content_length(content_length.value_or("0"));
  switch (length.kind) {
    case LengthKind::not_integer:
    case LengthKind::negative:
      return {std::nullopt, plain_answer(400, base::Json{{"error", "bad content-length"}})};
    case LengthKind::too_large:
      return {std::nullopt, plain_answer(413, base::Json{{"error", "body too large"}})};
    case LengthKind::valid:
      break;
  }
  if (length.value == 0) return {std::string{}, std::nullopt};
  auto bytes = read_exact(length.value);
  if (!bytes) return {};
  return {base::replace_invalid_utf8(*bytes), std::nullopt};
}

}  // namespace quenderlin::net
