#pragma once

// Tray mode runs once per user: the first tray process holds a lock for its whole life (a named
// mutex on Windows, which an installer can wait on; an flock on a file in CONFIG_DIR elsewhere)
// and records its bound port in CONFIG_DIR/tray.lock. A later tray start finds the lock taken,
// asks the holder over loopback HTTP to show its pairing window (POST /request-pair, the route a
// phone uses) and ends with status 0. Console mode takes no lock.
#include <filesystem>
#include <memory>
#include <optional>

namespace quenderlin::app {

// The name of the lock file, in CONFIG_DIR.
inline constexpr const char* TRAY_LOCK_FILE = "tray.lock";

// The Windows mutex that the tray process holds.
inline constexpr const wchar_t* TRAY_MUTEX_NAME = L"Local\\Quenderlin";

class TrayInstance {
 public:
  // Takes the lock; nothing when another process holds it. When the lock cannot be made at all
  // (no CONFIG_DIR, no mutex), the start goes on as the only instance. Kept until the process ends.
  static std::unique_ptr<TrayInstance> claim(const std::filesystem::path& config_dir);

  // Records the bound port for later starts to find; best effort.
  void record_port(int port) noexcept;

  TrayInstance(const TrayInstance&) = delete;
  TrayInstance& operator=(const TrayInstance&) = delete;
  ~TrayInstance();

 private:
  TrayInstance(std::filesystem::path file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}

  std::filesystem::path file_;
  std::intptr_t handle_;  // the lock: a file descriptor (POSIX) or a mutex handle (Windows); -1 for none
};

// The port that the holder recorded; nothing when the file holds no port.
std::optional<int> recorded_tray_port(const std::filesystem::path& config_dir);

// Asks the tray process that holds the lock to show its pairing window; best effort, and bounded
// to a few seconds when that process does not answer.
void ask_holder_to_show_pair_window(const std::filesystem::path& config_dir) noexcept;

}  // namespace quenderlin::app
