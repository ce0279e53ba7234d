#include "net/connection_workers.hpp"

#include <thread>

#include "base/threads.hpp"

namespace quenderlin::net {

ConnectionWorkers::ConnectionWorkers(Handler handler) : shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
}

void ConnectionWorkers::dispatch(Connection conn) {
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->idle > shared_->pending.size()) {
      shared_->pending.push_back(std::move(conn));
      shared_->work_ready.notify_one();
      return;
    }
  }
  std::thread([shared = shared_, conn = std::move(conn)]() mutable {
    base::run_guarded([&] { work(shared, std::move(conn)); });
  }).detach();
}

void ConnectionWorkers::work(const std::shared_ptr<Shared>& shared, Connection first) {
  shared->handler(std::move(first));
  std::unique_lock guard(shared->lock);
  while (shared->idle < MAX_IDLE) {
    ++shared->idle;
    shared->work_ready.wait_for(guard, LINGER, [&] { return !shared->pending.empty(); });
    --shared->idle;
    if (shared->pending.empty()) return;
    Connection next = std::move(shared->pending.front());
    shared->pending.pop_front();
    guard.unlock();
    shared->handler(std::move(next));
    guard.lock();
  }
}

}  // namespace quenderlin::net
