#include "net/routes.hpp"

namespace quenderlin::net {

bool RequestPairGate::let_through(double now) {
  std::lock_guard guard(pair_window_lock_);
  if (now - last_pair_window_ < REQUEST_PAIR_MIN_INTERVAL) return false;
  last_pair_window_ = now;
  return true;
}

// The body was read within its limits and is not looked at; no signature is asked for. A request
// over loopback is a second start of the program on this computer, that is, the user.
std::optional<Answer> request_pair_route(const ServerContext& ctx, const Request& req) {
  if (ctx.request_pair_gate.let_through(static_cast<double>(ctx.now_ms()) / 1000.0)) {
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
