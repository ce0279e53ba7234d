#pragma once

#include <cstdint>
#include <deque>
#include <map>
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
// Requests of one address let through within REQUEST_PAIR_SOURCE_SPAN seconds at most: a phone
// asks once or twice when its user starts pairing; a peer that asks on and on cannot bring the
// window back after every close.
inline constexpr int REQUEST_PAIR_SOURCE_BURST = 3;
inline constexpr double REQUEST_PAIR_SOURCE_SPAN = 300.0;
// Addresses remembered at most; the one heard from longest ago goes first.
inline constexpr std::size_t REQUEST_PAIR_SOURCES_KEPT = 1024;

// The rate limit of remotely requested pairing windows, per source address (IPv4, host byte
// order): at most one let through per REQUEST_PAIR_MIN_INTERVAL, and REQUEST_PAIR_SOURCE_BURST per
// REQUEST_PAIR_SOURCE_SPAN. One address asking on and on therefore never keeps another's request
// from being let through.
class RequestPairGate {
 public:
  // True, and the time remembered, when the source may have a window now.
  bool let_through(double now, std::uint32_t source = 0);

 private:
  std::mutex pair_window_lock_;
  std::map<std::uint32_t, std::deque<double>> let_through_;  // per source, the oldest first
};

// POST /request-pair: may open the pairing window; always 200 {"status": "ok"}.
std::optional<Answer> request_pair_route(const ServerContext& ctx, const Request& req);

// A clear JSON answer (send_plain).
Answer plain_answer(int status, const base::Json& body);

}  // namespace quenderlin::net
