/*
 * Checks the command line that starts the program at login, first for given paths and ports, then
 * for the running test program itself.
 */
#include "system/autostart.hpp"

#include <gtest/gtest.h>

namespace quenderlin::system {
namespace {

// Only the executable is quoted, so "--port" and its number stay separate arguments. Port 8765 is
// the default and is left out.
TEST(AutostartCommand, QuotesPiecesWithBlanksAndNamesOnlyAPortOtherThanTheDefault) {
  const struct {
    const char* executable;
    long long port;
    const char* command;
  } cases[] = {
      {"C:\\Apps\\quenderlin.exe", 8765, "C:\\Apps\\quenderlin.exe"},
      {"C:\\Program Files\\Quenderlin\\quenderlin.exe", 8765, "\"C:\\Program Files\\Quenderlin\\quenderlin.exe\""},
      {"C:\\Program Files\\Quenderlin\\quenderlin.exe", 9000,
       "\"C:\\Program Files\\Quenderlin\\quenderlin.exe\" --port 9000"},
      {"/opt/quenderlin/quenderlin", 40123, "/opt/quenderlin/quenderlin --port 40123"},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_command_for(c.executable, c.port), c.command);
}

// The path belongs to the running process, so only the test program's name can be checked, not its
// directory.
TEST(AutostartCommand, StartsWithThisProgramsOwnPath) {
  const std::string command = autostart_command(9000);
  EXPECT_NE(command.find("system_tests"), std::string::npos) << command;
  EXPECT_TRUE(command.ends_with(" --port 9000")) << command;
}

}  // namespace
}  // namespace quenderlin::system
