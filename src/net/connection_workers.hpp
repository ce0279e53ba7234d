#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "net/admission.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {

// Runs every connection on a thread of its own, at once and with no limit on how many run
// together. A thread that has finished its connection waits a moment for the next one before it
// ends, so a phone's stream of short connections does not pay for a new thread each time.
class ConnectionWorkers {
 public:
  using Handler = std::function<void(Connection, Admission::Ticket)>;

  static constexpr std::chrono::milliseconds LINGER{1000};  // how long a finished thread waits
  static constexpr std::size_t MAX_IDLE = 16;               // idle threads kept at most

  explicit ConnectionWorkers(Handler handler);

  // Hands the connection to an idle thread, or starts a new detached one for it. When the system
  // cannot start a thread (out of tasks or memory), the connection is closed and its ticket given
  // back; the caller goes on.
  void dispatch(Connection conn, Admission::Ticket ticket = {});

 private:
  struct Work {
    Connection conn;
    Admission::Ticket ticket;
  };
  struct Shared {
    Handler handler;
    std::mutex lock;
    std::condition_variable work_ready;
    std::deque<Work> pending;  // never more than the idle threads that will take them
    std::size_t idle = 0;
  };
  static void work(const std::shared_ptr<Shared>& shared, Work first);

  std::shared_ptr<Shared> shared_;  // outlives this object while threads still use it
};

}  // namespace quenderlin::net
