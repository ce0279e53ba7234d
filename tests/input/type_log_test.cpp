/*
 * Checks the small typing log: lines with a time of day, appended to a file in a directory that
 * must already exist. The fixture gives each test a directory path of its own but leaves creating
 * it to the test, because one test needs it to be missing. What was written is read back as raw
 * bytes and matched whole, so a lost line, an extra one or a wrong line ending fails.
 */
#include "input/type_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "base/paths.hpp"

namespace quenderlin::input {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // Binary mode keeps a CR LF as it is in the file; text mode on Windows would turn it into LF and
  // hide the ending under test.
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

struct TypeLogFixture : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("type-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Only clears leftovers: lines are appended, so a file from an earlier run would break the match
  // of the whole file.
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(TypeLogFixture, AppendsTimeStampedLinesWithThePlatformLineEnding) {
  fs::create_directories(dir);
  type_log(dir / TYPE_LOG, "sendinput gave up -> char typing");
  type_log(dir / TYPE_LOG, "clipboard failed -> char typing: ClipboardError: x");
  const std::string eol = base::line_ending();
  const std::regex want("\\d\\d:\\d\\d:\\d\\d sendinput gave up -> char typing" + eol +
                        "\\d\\d:\\d\\d:\\d\\d clipboard failed -> char typing: ClipboardError: x" + eol);
  EXPECT_TRUE(std::regex_match(read_file(dir / TYPE_LOG), want)) << read_file(dir / TYPE_LOG);
}

TEST_F(TypeLogFixture, MissingDirectoryIsNotCreated) {
  type_log(dir / TYPE_LOG, "sendinput gave up -> char typing");
  EXPECT_FALSE(fs::exists(dir));
}

TEST(TypeLogLine, TimeOfDayHasTwoDigitsEach) {
  const std::string line = type_log_line(0, "m");
  // Hours match as 00 to 19 or 20 to 23. Only the shape is checked, since the hour at time 0
  // depends on the local time zone.
  EXPECT_TRUE(std::regex_match(line, std::regex("([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d m\n"))) << line;
}

}  // namespace
}  // namespace quenderlin::input
