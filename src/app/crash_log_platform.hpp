#pragma once
// The crash log's platform half (crash_log_posix.cpp, crash_log_win32.cpp) and the one slot they
// share with the common half (crash_log.cpp).

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace quenderlin::app::crash {

// The open crash log, written once by enable_crash_log before any hook or fault handler that
// reads it is installed. The fatal fault handler can only use what a signal handler may touch:
// the descriptor and a lock-free flag.
struct Slot {
  std::FILE* file = nullptr;
  int fd = -1;
  std::atomic<bool> fault_reported{false};
  std::mutex once_lock;                // guards written_once
  std::set<std::string> written_once;  // the records that write_crash_record_once has written
};
Slot& slot() noexcept;

// Opens the file for appending as text (CR LF line endings on Windows); nullptr on failure.
std::FILE* open_for_append(const std::filesystem::path& file) noexcept;

// Every complete line reaches the file at once (line buffering, or no buffering where the C
// library has no line buffering). False on failure.
bool make_line_buffered(std::FILE* file) noexcept;

int descriptor_of(std::FILE* file) noexcept;
long long process_id() noexcept;

// The calling thread's stack, one frame per line, each line ending in "\n".
std::string stack_trace();

// Installs the fatal fault handler that writes to slot(). False when it could not be installed.
bool install_fatal_fault_handler() noexcept;

}  // namespace quenderlin::app::crash
