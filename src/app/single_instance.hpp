#pragma once

// Tray mode runs once per user: the first tray process holds a lock for its whole life (a named
// mutex on Windows, which an installer can wait on; an flock on a file in CONFIG_DIR elsewhere)
// and records its bound port with its process id in CONFIG_DIR/tray.lock ("8765 4242"). A later
// tray start finds the lock taken, waits for a record whose process is alive (the holder may not
// have bound its port yet, and the file may still hold an earlier run's record), asks the holder
// over loopback HTTP to show its pairing window (POST /request-pair, the route a phone uses) and
// ends with status 0. Console mode takes no lock.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

  // Records the bound port and this process's id for later starts to find; best effort.
  void record_port(int port) noexcept;

  TrayInstance(const TrayInstance&) = delete;
  TrayInstance& operator=(const TrayInstance&) = delete;
  ~TrayInstance();

 private:
  TrayInstance(std::filesystem::path file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}

  std::filesystem::path file_;
  std::intptr_t handle_;  // the lock: a file descriptor (POSIX) or a mutex handle (Windows); -1 for none
};

// How long a later start waits for the holder's record.
inline constexpr std::chrono::seconds TRAY_RECORD_WAIT{5};

// The port of a record "port pid" whose process `alive` says is running; nothing for any other
// text (an earlier run's record, a bare port, a record being written).
std::optional<int> port_of_tray_record(std::string_view record, const std::function<bool(long long)>& alive);

// The port that a running holder recorded; nothing when the file holds no such record.
std::optional<int> recorded_tray_port(const std::filesystem::path& config_dir);

// Whether a process of that id is running (POSIX: it exists; Windows: it has not ended).
bool process_running(long long pid) noexcept;

// Asks the tray process that holds the lock to show its pairing window; best effort, and bounded
// to a few seconds when that process does not answer.
void ask_holder_to_show_pair_window(const std::filesystem::path& config_dir) noexcept;

}  // namespace quenderlin::app
