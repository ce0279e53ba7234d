#include "app/clock.hpp"
#include "app/desktop.hpp"
#include "net/request_pair_gate.hpp"
#include "net/routes.hpp"

namespace quenderlin::net {

// The body was read within its limits and is not looked at; no signature is asked for.
std::optional<Answer> request_pair_route(const ServerContext& ctx) {
  if (ctx.request_pair_gate.let_through(wall_seconds())) {
    try {
      ctx.desktop.open_pair_window("code");
    } catch (...) {
      // The phone gets the same answer whether or not a window could be shown.
    }
  }
  return plain_answer(200, Json{{"status", "ok"}});
}

}  // namespace quenderlin::net
