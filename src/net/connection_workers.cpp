#include "net/connection_workers.hpp"

#include <new>
#include <system_error>
#include <thread>

#include "base/threads.hpp"

namespace quenderlin::net {

ConnectionWorkers::ConnectionWorkers(Handler handler) : shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
}

void ConnectionWorkers::dispatch(Connection conn, Admission::Ticket ticket) {
  Work next{std::move(conn), std::move(ticket)};
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->idle > shared_->pending.size()) {
      shared_->pending.push_back(std::move(next));
      shared_->work_ready.notify_one();
      return;
    }
  }
  try {
    std::thread([shared = shared_, next = std::move(next)]() mutable {
      base::run_guarded([&] { work(shared, std::move(next)); });
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the connection, destroyed with the thread's body, closes unanswered.
  } catch (const std::bad_alloc&) {
  }
}

void ConnectionWorkers::work(const std::shared_ptr<Shared>& shared, Work first) {
  shared->handler(std::move(first.conn), std::move(first.ticket));
  std::unique_lock guard(shared->lock);
  while (shared->idle < MAX_IDLE) {
    ++shared->idle;
    shared->work_ready.wait_for(guard, LINGER, [&] { return !shared->pending.empty(); });
    --shared->idle;
    if (shared->pending.empty()) return;
    Work next = std::move(shared->pending.front());
    shared->pending.pop_front();
    guard.unlock();
    shared->handler(std::move(next.conn), std::move(next.ticket));
    guard.lock();
  }
}

}  // namespace quenderlin::net
