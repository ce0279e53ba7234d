#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "net/admission.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {

// Serves every connection on a thread of its own, at once; how many run together is for admission
// to bound. A few threads (ACCEPTORS) wait in accept() and serve the connection they take
// themselves, so no connection passes from one thread to another. A connection that admission
// refuses is closed at once and its acceptor accepts again. The acceptor that takes a connection
// when no other one is waiting first calls in a parked thread (or starts a new one) to wait in its
// place; when no thread can be started (out of tasks or memory), the connection is closed unserved
// and the acceptor goes on. A thread that has served its connection accepts again while fewer
// than ACCEPTORS do, and parks otherwise; a parked thread that is not called in within LINGER ends.
class ConnectionWorkers {
 public:
  using Admit = std::function<std::optional<Admission::Ticket>(const Connection&)>;
  using Handler = std::function<void(Connection, Admission::Ticket)>;

  static constexpr std::chrono::milliseconds LINGER{1000};  // how long a parked thread waits
  static constexpr int ACCEPTORS = 4;                       // threads waiting in accept() at most

  ConnectionWorkers(std::shared_ptr<Listener> listener, Admit admit, Handler handler);

  // Starts the first accepting thread; throws std::system_error when it cannot be started.
  void start();

  // Accepting and parked threads end at once, busy ones after their connection.
  void stop();

 private:
  struct Parked {
    std::condition_variable called;
    bool accept = false;
  };
  struct Shared {
    std::shared_ptr<Listener> listener;
    Admit admit;
    Handler handler;
    std::mutex lock;
    int accepting = 0;            // threads in accept() or on their way to it
    std::vector<Parked*> parked;  // the most recently parked last
    bool stopping = false;
  };
  static void start_thread(const std::shared_ptr<Shared>& shared);
  static void run(const std::shared_ptr<Shared>& shared);
  static bool accept_and_serve(const std::shared_ptr<Shared>& shared);
  static bool park(Shared& shared);

  std::shared_ptr<Shared> shared_;  // outlives this object while threads still use it
};

}  // namespace quenderlin::net
