/*
 * Pins the two steps of version comparison: ver_tuple turns a text into a sequence of numbers, and
 * is_newer compares two such sequences. Numbers are kept as decimal strings, so their size has no
 * limit. Neither function rejects odd input.
 */
#include "system/version_compare.hpp"

#include <gtest/gtest.h>

namespace quenderlin::system {
namespace {

// The text is split at dots, and each piece keeps only its digits without leading zeros: "0-beta2"
// gives "02", then "2". A piece without digits counts as "0".
TEST(VerTuple, ReadsEveryPieceAsItsDigits) {
  const struct {
    const char* text;
    std::vector<std::string> numbers;
  } cases[] = {
      {"1.3.0", {"1", "3", "0"}},
      {"release-2", {"2"}},
      {"1.4.0-beta2", {"1", "4", "2"}},
      {"", {"0"}},
      {"1..2", {"1", "0", "2"}},
      {".", {"0", "0"}},
      {"007.010", {"7", "10"}},
      {"v1.x.3", {"1", "0", "3"}},
      {"123456789012345678901234567890", {"123456789012345678901234567890"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ver_tuple(c.text), c.numbers) << '"' << c.text << '"';
}

// "garbage" reads as 0 and so equals "0"; equal is not newer.
TEST(IsNewer, ComparesNumbersByValueAndLongerSequencesAsGreater) {
  const struct {
    const char* remote;
    const char* local;
    bool newer;
  } cases[] = {
      {"1.3.0", "1.3.0", false},
      {"1.3", "1.3.0", false},
      {"1.3.1", "1.3.0", true},
      {"1.3.0.0", "1.3.0", true},
      {"2", "1.3.0", true},
      {"release-1.4", "1.3.0", true},
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"01.3.1", "1.3.0", true},
      {"", "1.3.0", false},
      {"garbage", "0", false},
      // Numbers beyond any machine integer still compare by value.
      {"1.99999999999999999999999", "1.99999999999999999999998", true},
      {"1.100000000000000000000000", "1.99999999999999999999999", true},
      {"1.99999999999999999999999", "1.100000000000000000000000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(c.remote, c.local), c.newer) << '"' << c.remote << "\" vs \"" << c.local << '"';
  }
}

}  // namespace
}  // namespace quenderlin::system
