#include "net/connection_workers.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "base/threads.hpp"

namespace quenderlin::net {

ConnectionWorkers::ConnectionWorkers(std::shared_ptr<Listener> listener, Admit admit, Handler handler)
    : shared_(std::make_shared<Shared>()) {
  shared_->listener = std::move(listener);
  shared_->admit = std::move(admit);
  shared_->handler = std::move(handler);
}

void ConnectionWorkers::start() {
  {
    std::lock_guard guard(shared_->lock);
    ++shared_->accepting;
  }
  try {
    start_thread(shared_);
  } catch (...) {
    std::lock_guard guard(shared_->lock);
    --shared_->accepting;
    throw;
  }
}

void ConnectionWorkers::stop() {
  std::lock_guard guard(shared_->lock);
  shared_->stopping = true;
  shared_->listener->wake();
  for (Parked* p : shared_->parked) p->called.notify_one();
}

void ConnectionWorkers::start_thread(const std::shared_ptr<Shared>& shared) {
  std::thread([shared] { base::run_guarded([&] { run(shared); }); }).detach();
}

// A thread starts counted in `accepting`.
void ConnectionWorkers::run(const std::shared_ptr<Shared>& shared) {
  while (accept_and_serve(shared) && park(*shared)) {
  }
}

// Accepts and serves until this thread should park (true) or end (false).
bool ConnectionWorkers::accept_and_serve(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  for (;;) {
    Accepted next = s.listener->accept_next();
    std::optional<Admission::Ticket> ticket;
    if (next.outcome == Accepted::connection) {
      ticket = s.admit(next.conn);
      if (!ticket) continue;  // refused: closed at once, unanswered
    }
    std::unique_lock guard(s.lock);
    if (s.stopping) {
      --s.accepting;
      return false;
    }
    if (next.outcome == Accepted::idle) {
      if (s.accepting > 1) {
        --s.accepting;
        return false;
      }
      continue;
    }
    if (next.outcome != Accepted::connection) continue;
    bool start_new = false;
    if (s.accepting == 1) {
      // The last acceptor: another thread must wait in its place before this one serves. This
      // thread's place among the acceptors passes to that one.
      if (!s.parked.empty()) {
        Parked* p = s.parked.back();
        s.parked.pop_back();
        p->accept = true;
        p->called.notify_one();
      } else {
        start_new = true;
      }
    } else {
      --s.accepting;
    }
    guard.unlock();
    if (start_new) {
      try {
        start_thread(shared);
      } catch (const std::system_error&) {
        continue;  // no thread: this one keeps its place, and the connection closes unanswered
      } catch (const std::bad_alloc&) {
        continue;
      }
    }
    s.handler(std::move(next.conn), std::move(*ticket));
    guard.lock();
    if (s.stopping) return false;
    if (s.accepting < ACCEPTORS) {
      ++s.accepting;
      continue;
    }
    return true;
  }
}

bool ConnectionWorkers::park(Shared& s) {
  Parked me;
  std::unique_lock guard(s.lock);
  if (s.stopping) return false;
  s.parked.push_back(&me);
  me.called.wait_for(guard, LINGER, [&] { return me.accept || s.stopping; });
  if (me.accept && !s.stopping) return true;  // counted in `accepting` by the thread that called it in
  if (!me.accept) std::erase(s.parked, &me);
  return false;
}

}  // namespace quenderlin::net
