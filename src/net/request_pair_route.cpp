#include "net/routes.hpp"

#include <algorithm>

namespace quenderlin::net {

bool RequestPairGate::let_through(double now, std::uint32_t source) {
  std::lock_guard guard(pair_window_lock_);
  auto found = let_through_.find(source);
  if (found == let_through_.end()) {
    if (let_through_.size() >= REQUEST_PAIR_SOURCES_KEPT) {
      const auto last = [](const auto& entry) { return entry.second.empty() ? -1.0 : entry.second.back(); };
      let_through_.erase(std::min_element(let_through_.begin(), let_through_.end(),
                                          [&](const auto& a, const auto& b) { return last(a) < last(b); }));
    }
    found = let_through_.emplace(source, std::deque<double>{}).first;
  }
  auto& times = found->second;
  while (!times.empty() && now - times.front() >= REQUEST_PAIR_SOURCE_SPAN) times.pop_front();
  if (!times.empty() && now - times.back() < REQUEST_PAIR_MIN_INTERVAL) return false;
  if (times.size() >= static_cast<std::size_t>(REQUEST_PAIR_SOURCE_BURST)) return false;
  times.push_back(now);
  return true;
}

// The body was read within its limits and is not looked at; no signature is asked for. A request
// over loopback is a second start of the program on this computer, that is, the user.
std::optional<Answer> request_pair_route(const ServerContext& ctx, const Request& req) {
  if (ctx.request_pair_gate.let_through(static_cast<double>(ctx.now_ms()) / 1000.0, req.peer)) {
    const PairWindowOrigin origin = req.from_loopback() ? PairWindowOrigin::user : PairWindowOrigin::phone;
    try {
      ctx.pair_window.open_pair_window("code", origin);
    } catch (...) {
      // The phone gets the same answer whether or not a window could be shown.
    }
  }
  return plain_answer(200, base::Json{{"status", "ok"}});
}

}  // namespace quenderlin::net
