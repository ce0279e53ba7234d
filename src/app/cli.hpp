#pragma once

#include <optional>
#include <string>

#include "base/product.hpp"
#include <vector>

namespace quenderlin::app {

struct CommandLine {
  bool pair = false;
  bool reset = false;
  long long port = base::DEFAULT_PORT;  // any integer: one that is no TCP port makes binding fall back
  bool console = false;
  std::optional<std::string> autostart;  // "on", "off" or "status"
  bool version = false;
};

// Either the parsed options, or an end of the process: the help text (status 0, standard
// output) or a usage error (status 2, standard error).
struct ParseResult {
  std::optional<CommandLine> options;
  int exit_status = 0;
  std::string out;
  std::string err;
};

// getopt_long rules: any order, "--opt value" or "--opt=value", the last repetition wins, any
// unique prefix of a long option.
ParseResult parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

// No mode option: the default tray mode, which alone runs without a console.
bool is_tray_mode(const CommandLine& cmd);

}  // namespace quenderlin::app
