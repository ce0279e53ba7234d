/*
 * Builds the logon command line: the executable path, a port option when the port is not the
 * default, and quotes around a piece that holds a space.
 */
#include "system/autostart.hpp"

#include <vector>

#include "base/product.hpp"

namespace quenderlin::system {
namespace {

std::string quoted_if_blank(const std::string& piece) {
  return piece.find(' ') == std::string::npos ? piece : "\"" + piece + "\"";
}

}  // namespace

// For /opt/my app and port 9000 this gives "/opt/my app" --port 9000, with only the path in
// quotes.
std::string autostart_command_for(std::string_view executable, long long port) {
  std::vector<std::string> pieces{std::string(executable)};
  if (port != base::DEFAULT_PORT) pieces.insert(pieces.end(), {"--port", std::to_string(port)});
  std::string command;
  for (const auto& piece : pieces) command += (command.empty() ? "" : " ") + quoted_if_blank(piece);
  return command;
}

std::string autostart_command(long long port) { return autostart_command_for(own_executable_path(), port); }

}  // namespace quenderlin::system
