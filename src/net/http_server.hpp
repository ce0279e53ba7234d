#pragma once

#include <atomic>
#include <condition_variable>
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

  // Serves until stop() is called: the connection threads accept for themselves (see
  // ConnectionWorkers); this thread starts them and waits.
  void serve_forever();

  // Ends the accept loop and returns once it has ended (at once when it is not running).
  // Connections in progress are not waited for.
  void stop();

 private:
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<const ServerContext> ctx_;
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
