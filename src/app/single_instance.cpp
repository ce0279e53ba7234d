/*
 * Lets a later tray start find the running one: it polls the record file, checks the port and
 * process id in it, then posts a request to that port over loopback.
 */
#include "app/single_instance.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "net/loopback_client.hpp"

namespace quenderlin::app {

// For "8765 4242", the first number stops at the space and the second must reach the end of the
// text, so even a trailing newline rejects the record.
std::optional<int> port_of_tray_record(std::string_view record, const std::function<bool(long long)>& alive) {
  const char* at = record.data();
  const char* const end = record.data() + record.size();
  int port = 0;
  long long pid = 0;
  auto read = std::from_chars(at, end, port);
  if (read.ec != std::errc() || read.ptr == at || port <= 0 || port > 65535) return std::nullopt;
  at = read.ptr;
  if (at == end || *at != ' ') return std::nullopt;
  read = std::from_chars(at + 1, end, pid);
  if (read.ec != std::errc() || read.ptr == at + 1 || read.ptr != end || pid <= 0) return std::nullopt;
  if (!alive(pid)) return std::nullopt;
  return port;
}

std::optional<int> recorded_tray_port(const std::filesystem::path& config_dir) {
  // A missing file reads as empty text, which the parser rejects like any malformed record.
  std::ifstream in(config_dir / TRAY_LOCK_FILE, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return port_of_tray_record(text, process_running);
}

void ask_holder_to_show_pair_window(const std::filesystem::path& config_dir) noexcept {
  try {
    const auto give_up = std::chrono::steady_clock::now() + TRAY_RECORD_WAIT;
    std::optional<int> port = recorded_tray_port(config_dir);
    // Rereads every 50 ms until the deadline, since the holder writes its record only after
    // binding its port.
    while (!port && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      port = recorded_tray_port(config_dir);
    }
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
