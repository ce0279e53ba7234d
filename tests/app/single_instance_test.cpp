#include "app/single_instance.hpp"

#include <gtest/gtest.h>

namespace quenderlin::app {
namespace {

TEST(TrayRecord, OnlyARunningHoldersPortCounts) {
  const auto alive = [](long long pid) { return pid == 4242; };
  const struct {
    const char* record;
    std::optional<int> port;
  } cases[] = {
      {"8765 4242", 8765},
      {"40123 4242", 40123},
      {"8765 4243", std::nullopt},  // an earlier run's record: its process is gone
      {"8765", std::nullopt},       // a bare port names no holder
      {"", std::nullopt},           // the holder has not bound its port yet
      {"8765 ", std::nullopt},      // being written
      {"8765 4242\n", std::nullopt},
      {"0 4242", std::nullopt},
      {"65536 4242", std::nullopt},
      {"-1 4242", std::nullopt},
      {"8765 -4242", std::nullopt},
      {"x 4242", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(port_of_tray_record(c.record, alive), c.port) << '"' << c.record << '"';
}

}  // namespace
}  // namespace quenderlin::app
