#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "net/http_types.hpp"
#include "base/json_writer.hpp"
#include "net/server_context.hpp"

// The routes behind the framing. Each gives the answer to write, or nothing when the connection
// is to be closed without an answer. An exception thrown by a route also closes it unanswered.
namespace quenderlin::net {

// GET of any path but "/time": the signed status.
std::optional<Answer> status_route(const ServerContext& ctx, const Request& req);

// POST of any path but "/pair" and "/request-pair": a signed text or key command.
std::optional<Answer> command_route(const ServerContext& ctx, const Request& req, const std::string& body);

// POST /pair: the pairing code and the phone's key, answered with the sealed secret. Wrong codes
// count against `peer` (the sender's IPv4 address) as well as against the budget of all.
std::optional<Answer> pair_route(const ServerContext& ctx, const std::string& body, std::uint32_t peer = 0);

inline constexpr double REQUEST_PAIR_MIN_INTERVAL = 3.0;

// The rate limit of remotely requested pairing windows: at most one let through per interval.
class RequestPairGate {
 public:
  // True, and the time remembered, when the last request let through is at least
  // REQUEST_PAIR_MIN_INTERVAL seconds before now.
  bool let_through(double now);

 private:
  std::mutex pair_window_lock_;
  double last_pair_window_ = 0.0;
};

// POST /request-pair: may open the pairing window; always 200 {"status": "ok"}.
std::optional<Answer> request_pair_route(const ServerContext& ctx, const Request& req);

// A clear JSON answer (send_plain).
Answer plain_answer(int status, const base::Json& body);

}  // namespace quenderlin::net
