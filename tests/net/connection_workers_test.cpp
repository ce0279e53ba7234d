#include "net/connection_workers.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quenderlin::net {
namespace {

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The listener takes a connection once its first bytes are there.
  EXPECT_EQ(::send(fd, "x", 1, 0), 1);
  return fd;
}

Admission::Ticket admit_all(const Connection&) { return {}; }

// Every connection runs at once on its own thread: none waits for another to finish, whether
// its thread is new or one that served an earlier connection.
TEST(ConnectionWorkers, EveryConnectionRunsAtOnce) {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;
  int finished = 0;
  bool release = false;
  auto listener = std::make_shared<Listener>(0);
  ConnectionWorkers workers(listener, admit_all, [&](Connection, Admission::Ticket) {
    std::unique_lock guard(lock);
    ++running;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
    ++finished;
    changed.notify_all();
  });
  workers.start();
  for (int round = 1; round <= 3; ++round) {
    constexpr int BATCH = 40;
    std::vector<int> clients;
    for (int i = 0; i < BATCH; ++i) clients.push_back(connect_loopback(listener->port()));
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return running == round * BATCH; }))
        << "only " << running << " of " << round * BATCH << " connections started";
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return finished == round * BATCH; }));
    release = false;
    for (const int fd : clients) ::close(fd);
  }
  workers.stop();
}

// A connection that admission refuses is closed at once, unserved, and the next one is taken.
TEST(ConnectionWorkers, RefusedConnectionClosesAtOnce) {
  std::mutex lock;
  std::condition_variable changed;
  int served = 0;
  bool refuse = true;
  auto listener = std::make_shared<Listener>(0);
  ConnectionWorkers workers(
      listener,
      [&](const Connection&) -> std::optional<Admission::Ticket> {
        std::lock_guard guard(lock);
        if (refuse) return std::nullopt;
        return Admission::Ticket{};
      },
      [&](Connection, Admission::Ticket) {
        std::lock_guard guard(lock);
        ++served;
        changed.notify_all();
      });
  workers.start();
  const int refused = connect_loopback(listener->port());
  char byte;
  // Closed with the byte unread: the end of the stream, or a reset.
  const auto n = ::recv(refused, &byte, 1, 0);
  EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "a refused connection is closed without an answer";
  ::close(refused);
  {
    std::lock_guard guard(lock);
    refuse = false;
  }
  const int admitted = connect_loopback(listener->port());
  std::unique_lock guard(lock);
  EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return served == 1; }));
  guard.unlock();
  ::close(admitted);
  workers.stop();
}

}  // namespace
}  // namespace quenderlin::net
