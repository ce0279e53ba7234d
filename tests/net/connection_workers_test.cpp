#include "net/connection_workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quenderlin::net {
namespace {

// Every connection runs at once on its own thread: none waits for another to finish, whether
// its thread is new or one that served an earlier connection.
TEST(ConnectionWorkers, EveryConnectionRunsAtOnce) {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;
  int finished = 0;
  bool release = false;
  ConnectionWorkers workers([&](Connection, Admission::Ticket) {
    std::unique_lock guard(lock);
    ++running;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
    ++finished;
    changed.notify_all();
  });
  for (int round = 1; round <= 3; ++round) {
    constexpr int BATCH = 40;
    for (int i = 0; i < BATCH; ++i) workers.dispatch(Connection{});
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return running == round * BATCH; }))
        << "only " << running << " of " << round * BATCH << " connections started";
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return finished == round * BATCH; }));
    release = false;
  }
}

}  // namespace
}  // namespace quenderlin::net
