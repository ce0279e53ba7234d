#pragma once

#include <filesystem>
#include <string>

#include "base/product.hpp"

namespace quenderlin::app {

// Facts about this process that several parts show: written once during start-up, before any
// thread that reads them exists, and only read afterwards.
struct ProcessInfo {
  std::string hostname;                  // HOSTNAME, read once at start
  int server_port = base::DEFAULT_PORT;  // SERVER_PORT, written when the control server is bound
  std::filesystem::path config_dir;      // CONFIG_DIR
};

}  // namespace quenderlin::app
