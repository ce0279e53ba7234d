/*
 * Finds where an HTTP request's head ends in the received bytes, then turns the complete head into
 * a Request or an error answer. The scan judges line lengths and line counts alone and gives the
 * 414 and 431 refusals. Parsing takes out the body-framing headers, hands the rest to Beast and
 * answers 400, 501 or 505 for what is not served. A scanner keeps its position and line count
 * between calls, so each head needs a scanner of its own.
 */
#include "net/request_head.hpp"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include "net/routes.hpp"
#include "base/utf8.hpp"

namespace quenderlin::net {
namespace http = boost::beast::http;
namespace {

Answer framework_error(int status, const char* message) { return plain_answer(status, base::Json{{"error", message}}); }

std::string_view line_without_ending(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view field_name(std::string_view line) {
  const auto colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view{} : line.substr(0, colon);
}

std::string_view field_value(std::string_view line) {
  // Without a colon, npos + 1 wraps to 0 and the whole line would be the value; the caller asks
  // only after a field name has matched.
  auto value = line.substr(line.find(':') + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

// Content-Length and Transfer-Encoding are read by the handler's own rules (a bad length is the
// handler's 400, a chunked body counts as empty), so Beast sees the head without them.
std::string strip_body_framing(std::string_view head, std::optional<std::string>& content_length) {
  std::string kept;
  kept.reserve(head.size());
  bool first_line = true;
  while (!head.empty()) {
    const auto end = head.find('\n');
    const auto line = head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
    head.remove_prefix(line.size());
    const auto name = field_name(line_without_ending(line));
    // The first line is exempt because a request target may hold a colon too. Later Content-Length
    // lines are dropped as well, but the first value stands: 5 followed by 7 leaves "5".
    if (!first_line && boost::beast::iequals(name, "content-length")) {
      if (!content_length) content_length = std::string(field_value(line_without_ending(line)));
      continue;
    }
    if (!first_line && boost::beast::iequals(name, "transfer-encoding")) continue;
    first_line = false;
    kept += line;
  }
  return kept;
}

// "HTTP/2.0" and above: Beast refuses such a request line as malformed, but it deserves 505.
bool names_version_two_or_higher(std::string_view head) {
  auto line = line_without_ending(head.substr(0, head.find('\n')));
  const auto space = line.rfind(' ');
  if (space == std::string_view::npos) return false;
  auto version = line.substr(space + 1);
  if (version.substr(0, 5) != "HTTP/") return false;
  version.remove_prefix(5);
  const auto dot = version.find('.');
  const auto major = version.substr(0, dot);
  if (major.empty() || major.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (dot != std::string_view::npos) {
    const auto minor = version.substr(dot + 1);
    if (minor.empty() || minor.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  // Comparing digits as text keeps a very long number from overflowing. "2", "02" and "10" give
  // true, "1" gives false; for "0" the search finds nothing and min() turns that into an empty
  // text, also false.
  const auto significant = major.substr(std::min(major.find_first_not_of('0'), major.size()));
  return significant.size() > 1 || (significant.size() == 1 && significant[0] >= '2');
}

bool is_served_method(std::string_view method) { return method == "GET" || method == "POST" || method == "OPTIONS"; }

}  // namespace

std::optional<std::size_t> HeadScanner::scan(std::string_view received, std::optional<Answer>& refusal) {
  for (;;) {
    const auto end = received.find('\n', scanned_);
    const std::size_t length = (end == std::string_view::npos ? received.size() : end) - line_start_;
    const std::size_t limit = lines_ == 0 ? MAX_REQUEST_LINE : MAX_HEADER_LINE;
    // The length leaves out '\n' but counts '\r', hence the extra one: 8192 characters and a '\r'
    // make 8193 and pass, 8194 is refused. Testing before the check for a missing '\n' stops an
    // endless line as soon as it is too long.
    if (length > limit + 1) {
      refusal = lines_ == 0 ? framework_error(414, "request line too long")
                            : framework_error(431, "request header fields too large");
      return std::nullopt;
    }
    if (end == std::string_view::npos) {
      scanned_ = received.size();
      return std::nullopt;
    }
    const auto line = line_without_ending(received.substr(line_start_, end + 1 - line_start_));
    line_start_ = scanned_ = end + 1;
    // Empty lines ahead of the request line are skipped and not counted; only one after a
    // non-empty line ends the head.
    if (line.empty() && lines_ > 0) return line_start_;
    // The request line counts too, so 101 non-empty lines pass and the 102nd is refused.
    if (!line.empty() && ++lines_ > MAX_HEADERS + 1) {
      refusal = framework_error(431, "request header fields too large");
      return std::nullopt;
    }
  }
}

std::optional<std::size_t> find_head_end(std::string_view received, std::optional<Answer>& refusal) {
  return HeadScanner{}.scan(received, refusal);
}

ParsedHead parse_request_head(std::string_view head) {
  ParsedHead result;
  const std::string framed = strip_body_framing(head, result.content_length);
  http::request_parser<http::empty_body> parser;
  parser.eager(false);
  // Sized to this head, because Beast's default limit would refuse long heads that the scanner's
  // per-line limits allow.
  parser.header_limit(static_cast<std::uint32_t>(framed.size() + 1));
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(framed.data(), framed.size()), ec);
  if (ec || !parser.is_header_done()) {
    result.refusal = names_version_two_or_higher(framed) ? framework_error(505, "http version not supported")
                                                         : framework_error(400, "bad request");
    return result;
  }
  const auto& message = parser.get();
  // Beast gives the version as ten times the major number plus the minor, so HTTP/1.1 is 11.
  if (message.version() >= 20) {
    result.refusal = framework_error(505, "http version not supported");
    return result;
  }
  if (!is_served_method(message.method_string())) {
    result.refusal = framework_error(501, "unsupported method");
    return result;
  }
  Request request;
  request.method = std::string(message.method_string());
  request.target = base::latin1_to_utf8(message.target());
  // Content-Length and Transfer-Encoding are already gone here, so code that needs the length must
  // use content_length.
  for (const auto& field : message) {
    request.headers.emplace_back(std::string(field.name_string()), base::latin1_to_utf8(field.value()));
  }
  result.request = std::move(request);
  return result;
}

}  // namespace quenderlin::net
