/*
 * Checks that an atomic write also clears leftover temporaries of its own target, and only those:
 * the name must match the pattern and the age must exceed STALE_TEMPORARY_AGE.
 */
#include "base/atomic_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/atomic_file.hpp"

namespace quenderlin::base {
namespace {

namespace fs = std::filesystem;

TEST(StaleTemporaries, OnlyOldTemporariesOfTheTargetGo) {
  const fs::path dir = fs::temp_directory_path() / ("quenderlin-stale-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Five seconds past the limit, so the boundary itself is not tested.
  const auto old = fs::file_time_type::clock::now() - STALE_TEMPORARY_AGE - std::chrono::seconds(5);
  struct Case {
    const char* name;
    bool is_old;
    bool stays;
  };
  // The suffix must have exactly six characters: three or seven do not match, nor does a name
  // without the leading dot.
  const Case cases[] = {
      {".config.json.a1B2c3", true, false},  // a killed writer's leftover
      {".config.json.x9y8z7", false, true},  // may be another writer's, still at work
      {".config.json.abc", true, true},     {".config.json.abcdefg", true, true},
      {".other.json.a1B2c3", true, true},   {"config.json.a1B2c3", true, true},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / c.name) << "x";
    // Set after the stream has closed, since writing would renew the time.
    if (c.is_old) fs::last_write_time(dir / c.name, old);
  }
  write_file_atomically(dir / "config.json", "{}");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::exists(dir / "config.json"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quenderlin::base
