#pragma once

#include <filesystem>
#include <string>

namespace quenderlin::app {

// Facts about this process that several parts show: written once during start-up, before any
// thread that reads them exists, and only read afterwards.
struct ProcessInfo {
  std::string hostname;              // HOSTNAME, read once at start
  int server_port = 8765;            // SERVER_PORT, written when the control server is bound
  std::filesystem::path config_dir;  // CONFIG_DIR
};

}  // namespace quenderlin::app
