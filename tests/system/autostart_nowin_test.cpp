/*
 * Checks that autostart reads as off where it is unsupported, and that switching it on or off
 * reports failure.
 */
#include <gtest/gtest.h>

#include "system/autostart.hpp"

namespace quenderlin::system {
namespace {

TEST(AutostartElsewhere, ReadsAsOffAndEveryChangeFails) {
  EXPECT_FALSE(autostart_enabled());
  EXPECT_FALSE(autostart_set(true, 8765));
  EXPECT_FALSE(autostart_set(true, 9000));
  EXPECT_FALSE(autostart_enabled());
  EXPECT_FALSE(autostart_set(false, 8765));
}

}  // namespace
}  // namespace quenderlin::system
