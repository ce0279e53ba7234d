#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenderlin::system {

// A GET that did not give a 2xx answer in full: no connection, a time-out, a redirect loop, a
// final status outside 200..299, or a body the sink refused.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpLimits {
  std::chrono::seconds connect_timeout;
  std::chrono::seconds read_timeout;  // the longest time without a received byte
};

// Receives the body in pieces; gives false to abort the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

// GETs url over HTTP or HTTPS (other schemes are refused, also as redirect targets), following
// redirects, and passes the body of a 2xx answer to sink. Throws HttpError.
void http_get(const std::string& url, const HttpLimits& limits, const BodySink& sink);

// The whole body as text, refused (HttpError) beyond max_bytes.
std::string http_get_text(const std::string& url, const HttpLimits& limits, std::size_t max_bytes);

}  // namespace quenderlin::system
