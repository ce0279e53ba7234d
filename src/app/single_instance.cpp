#include "app/single_instance.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

#include "net/loopback_client.hpp"

namespace quenderlin::app {

std::optional<int> recorded_tray_port(const std::filesystem::path& config_dir) {
  std::ifstream in(config_dir / TRAY_LOCK_FILE, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end == text.data() || port <= 0 || port > 65535) return std::nullopt;
  return port;
}

void ask_holder_to_show_pair_window(const std::filesystem::path& config_dir) noexcept {
  try {
    const std::optional<int> port = recorded_tray_port(config_dir);
    if (!port) return;
    (void)net::exchange_on_loopback(*port,
                                    "POST /request-pair HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                    "Content-Length: 0\r\n\r\n",
                                    5);
  } catch (...) {
    // The first instance stays as it is; this start ends all the same.
  }
}

}  // namespace quenderlin::app
