#include "net/http_server.hpp"

#include "net/handler.hpp"

namespace quenderlin::net {

ExclusiveHTTPServer::ExclusiveHTTPServer(int port, std::shared_ptr<const ServerContext> ctx)
    : listener_(port), ctx_(std::move(ctx)), workers_([ctx = ctx_](Connection conn, Admission::Ticket ticket) {
        handle_connection(std::move(conn), std::move(ticket), *ctx);
      }) {
  raise_descriptor_limit();
}

void ExclusiveHTTPServer::serve_forever() {
  {
    std::lock_guard guard(state_lock_);
    if (stopping_) return;
    loop_running_ = true;
  }
  while (!stopping_) {
    bool woken = false;
    Connection conn = listener_.accept(woken);
    if (woken || stopping_) break;
    if (!conn.is_open()) continue;
    auto ticket = admission_.admit(conn.peer());
    if (!ticket) continue;  // closed at once, unanswered
    workers_.dispatch(std::move(conn), std::move(*ticket));
  }
  std::lock_guard guard(state_lock_);
  loop_running_ = false;
  loop_ended_.notify_all();
}

void ExclusiveHTTPServer::stop() {
  std::unique_lock guard(state_lock_);
  stopping_ = true;
  listener_.wake();
  loop_ended_.wait(guard, [this] { return !loop_running_; });
}

std::unique_ptr<ExclusiveHTTPServer> bind_server(long long preferred_port, std::shared_ptr<const ServerContext> ctx) {
  try {
    if (preferred_port < 0 || preferred_port > 65535) throw BindError("not a TCP port");
    return std::make_unique<ExclusiveHTTPServer>(static_cast<int>(preferred_port), ctx);
  } catch (const BindError&) {
    return std::make_unique<ExclusiveHTTPServer>(0, ctx);
  }
}

}  // namespace quenderlin::net
