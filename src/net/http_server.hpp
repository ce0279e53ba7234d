#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/admission.hpp"
#include "net/connection_workers.hpp"
#include "net/server_context.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {

// The control server: HTTP/1.0 on every IPv4 interface, one thread per connection at a time. A
// port held by another program is never shared. Every accepted connection passes admission first
// (a cap per peer address, the budget of buffered bytes); a refused one is closed at once.
class ExclusiveHTTPServer {
 public:
  // Binds at once; throws BindError when the port cannot be bound.
  ExclusiveHTTPServer(int port, std::shared_ptr<const ServerContext> ctx);

  int port() const { return listener_->port(); }

  // How often the waiting thread keeps house (see serve_forever).
  static constexpr std::chrono::seconds HOUSEKEEPING_PERIOD{2};
  // Nonces forgotten at once that are worth handing memory back for while connections go on.
  static constexpr std::size_t FORGOTTEN_FOR_RELEASE = 256;

  // Serves until stop() is called: the connection threads accept for themselves (see
  // ConnectionWorkers); this thread starts them and waits. While it waits it keeps house every
  // HOUSEKEEPING_PERIOD: it forgets the nonces whose window has passed, and hands the allocator's
  // free memory back once a burst is over (connections came in the period before, none in the
  // last one) or many nonces went at once.
  void serve_forever();

  // Ends the accept loop and returns once it has ended (at once when it is not running).
  // Connections in progress are not waited for.
  void stop();

 private:
  struct Quiet {
    std::uint64_t served = 0;  // connections served up to the last look
    bool busy = false;         // whether any came in the period before it
  };
  void keep_house(Quiet& last);

  std::shared_ptr<Listener> listener_;
  std::shared_ptr<const ServerContext> ctx_;
  std::shared_ptr<std::atomic<std::uint64_t>> served_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  Admission admission_;  // copies share its counts
  ConnectionWorkers workers_;
  std::atomic<bool> stopping_{false};
  std::mutex state_lock_;
  std::condition_variable loop_ended_;
  bool loop_running_ = false;
};

// Binds on preferred_port, or on a port that the system chooses when that fails for any reason.
// Throws BindError when the second bind fails too.
std::unique_ptr<ExclusiveHTTPServer> bind_server(long long preferred_port, std::shared_ptr<const ServerContext> ctx);

}  // namespace quenderlin::net
