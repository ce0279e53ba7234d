#include "net/http_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "route_fixture.hpp"

namespace quenderlin::net {
namespace {

using testing::Fixture;
using testing::NOW_MS;

// With no request at all, the waiting server forgets the nonces whose window has passed (and
// keeps the others), so that the memory of a burst goes back.
TEST(ServerHousekeeping, ForgetsExpiredNoncesWithoutARequest) {
  Fixture f;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(f.nonces.nonce_is_fresh("burst-" + std::to_string(i), NOW_MS, NOW_MS));
  ASSERT_TRUE(f.nonces.nonce_is_fresh("late", NOW_MS + 60'000, NOW_MS + 60'000));
  *f.now = NOW_MS + security::CLOCK_SKEW_MS + 1;
  const std::shared_ptr<const ServerContext> ctx(std::shared_ptr<void>(), &f.ctx);  // not owned
  ExclusiveHTTPServer server(0, ctx);
  std::thread serving([&server] { server.serve_forever(); });
  const auto deadline = std::chrono::steady_clock::now() + 6 * ExclusiveHTTPServer::HOUSEKEEPING_PERIOD;
  while (f.nonces.size() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  server.stop();
  serving.join();
  EXPECT_EQ(f.nonces.size(), 1u);
  EXPECT_FALSE(f.nonces.nonce_is_fresh("late", *f.now, *f.now));
}

}  // namespace
}  // namespace quenderlin::net
