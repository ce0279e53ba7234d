#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "net/http_types.hpp"

namespace quenderlin::net {

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string http_date(std::time_t when);

// The whole answer as it goes on the wire: an HTTP/1.0 status line with the standard reason
// phrase, Server, Date, Content-Type, X-Sig on signed answers, the empty line and the body.
// No Content-Length: the connection closes after the body.
std::string format_answer(const Answer& answer, std::time_t now);

// The answer to GET /time, {"server_ms": now_ms}, written without building a JSON value: the
// route the phones' clock sync calls most, whose shape never changes.
Answer time_answer(std::int64_t now_ms);

}  // namespace quenderlin::net
