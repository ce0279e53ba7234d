#include "app/desktop.hpp"
#include "net/request_pair_gate.hpp"
#include "net/routes.hpp"

namespace quenderlin::net {

std::optional<Answer> request_pair_route(const ServerContext& ctx) {
  if (ctx.request_pair_gate.let_through(wall_seconds())) ctx.desktop.open_pair_window("code");
  return plain_answer(200, Json{{"status", "ok"}});
}

}  // namespace quenderlin::net
