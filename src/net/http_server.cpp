/*
 * Runs the server's life cycle between two threads. serve_forever() starts the workers, then waits
 * on loop_ended_ between rounds of housekeeping, while stop() sets stopping_ and waits for
 * loop_running_ to fall. Since stopping_ is never cleared, a stopped server cannot serve again.
 */
#include "net/http_server.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "base/allocator.hpp"
#include "net/handler.hpp"
#include "security/nonce_guard.hpp"

namespace quenderlin::net {

// The lambdas copy shared handles rather than capture this, because connections that stop() does
// not wait for may still use them. workers_ is declared after those members, so they exist by
// then.
ExclusiveHTTPServer::ExclusiveHTTPServer(int port, std::shared_ptr<const ServerContext> ctx)
    : listener_(std::make_shared<Listener>(port)),
      ctx_(std::move(ctx)),
      workers_(
          listener_,
          [admission = admission_](const Connection& conn) mutable {
            return admission.admit(conn.peer(), conn.interrupter());
          },
          [ctx = ctx_, served = served_](Connection conn, Admission::Ticket ticket) {
            handle_connection(std::move(conn), std::move(ticket), *ctx);
            served->fetch_add(1, std::memory_order_relaxed);
          }) {
  listener_->set_connection_timeout(std::chrono::seconds(SOCKET_TIMEOUT_SECONDS));
  raise_descriptor_limit();
}

void ExclusiveHTTPServer::serve_forever() {
  {
    // One lock covers the check and the set: an earlier stop() makes this return, a later one
    // finds a loop to wait for.
    std::lock_guard guard(state_lock_);
    if (stopping_) return;
    loop_running_ = true;
  }
  // The connection threads accept for themselves; this thread starts the first of them and waits.
  for (;;) {
    try {
      workers_.start();
      break;
    } catch (const std::system_error&) {
      if (stopping_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::unique_lock guard(state_lock_);
  Quiet last;
  while (!loop_ended_.wait_for(guard, HOUSEKEEPING_PERIOD, [this] { return stopping_.load(); })) {
    // Unlocked so that housekeeping does not hold up stop(); a notification missed meanwhile is
    // caught by the predicate.
    guard.unlock();
    keep_house(last);
    guard.lock();
  }
  loop_running_ = false;
  loop_ended_.notify_all();
}

void ExclusiveHTTPServer::keep_house(Quiet& last) {
  const std::uint64_t served = served_->load(std::memory_order_relaxed);
  const bool busy = served != last.served;
  const std::size_t forgotten = ctx_->nonces.forget_expired(ctx_->now_ms());
  // With counts of 10, 14 and 14 at successive looks, the third look releases.
  if ((last.busy && !busy) || forgotten >= FORGOTTEN_FOR_RELEASE || (forgotten > 0 && !busy)) {
    base::release_free_memory();
  }
  last = Quiet{served, busy};
}

void ExclusiveHTTPServer::stop() {
  std::unique_lock guard(state_lock_);
  stopping_ = true;
  workers_.stop();
  loop_ended_.notify_all();
  loop_ended_.wait(guard, [this] { return !loop_running_; });
}

std::unique_ptr<ExclusiveHTTPServer> bind_server(long long preferred_port, std::shared_ptr<const ServerContext> ctx) {
  try {
    // Thrown inside the try, so 70000 falls back to port 0 just as a failed bind does.
    if (preferred_port < 0 || preferred_port > 65535) throw BindError("not a TCP port");
    return std::make_unique<ExclusiveHTTPServer>(static_cast<int>(preferred_port), ctx);
  } catch (const BindError&) {
    return std::make_unique<ExclusiveHTTPServer>(0, ctx);
  }
}

}  // namespace quenderlin::net
