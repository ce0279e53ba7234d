// Fatal signals and stack traces with glibc's backtrace(): after one warm-up call (which loads
// the unwinder) backtrace() and backtrace_symbols_fd() allocate nothing, so the signal handler
// can use them.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/crash_log_platform.hpp"

namespace quenderlin::app::crash {
namespace {

constexpr int MAX_FRAMES = 64;
constexpr std::size_t ALT_STACK_BYTES = 64 * 1024;
constexpr std::array<int, 5> FATAL_SIGNALS = {SIGSEGV, SIGFPE, SIGABRT, SIGBUS, SIGILL};

const char* signal_name(int signal) noexcept {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGABRT:
      return "SIGABRT (abort)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    default:
      return "signal";
  }
}

void write_all(int fd, const char* text, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

void write_text(int fd, const char* text) noexcept { write_all(fd, text, std::strlen(text)); }

void write_hex(int fd, std::uintptr_t value) noexcept {
  char digits[2 + 2 * sizeof value];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  digits[--at] = 'x';
  digits[--at] = '0';
  write_all(fd, digits + at, sizeof digits - at);
}

void write_fault_report(int fd, int signal, const siginfo_t* info) noexcept {
  write_text(fd, "--- fatal fault: ");
  write_text(fd, signal_name(signal));
  // A positive code means the processor faulted (not kill/raise), and si_addr names where.
  if (info != nullptr && info->si_code > 0 && signal != SIGABRT) {
    write_text(fd, " at address ");
    write_hex(fd, reinterpret_cast<std::uintptr_t>(info->si_addr));
  }
  write_text(fd, " ---\nstack of the faulting thread:\n");
  void* frames[MAX_FRAMES];
  backtrace_symbols_fd(frames, backtrace(frames, MAX_FRAMES), fd);
}

void on_fatal_signal(int signal, siginfo_t* info, void*) noexcept {
  Slot& log = slot();
  // The first fault reports; a second one on another thread at the same moment goes its way.
  if (log.fd >= 0 && !log.fault_reported.exchange(true)) write_fault_report(log.fd, signal, info);
  // SA_RESETHAND has restored the default action: a re-raised signal, or the faulting
  // instruction run again on return, now ends the process as it would have without us.
  ::raise(signal);
}

void use_alternate_stack() noexcept {
  // Lets the handler run when the faulting thread has overflowed its stack (this thread only).
  stack_t stack{};
  stack.ss_sp = std::malloc(ALT_STACK_BYTES);  // kept for the life of the process
  if (stack.ss_sp == nullptr) return;
  stack.ss_size = ALT_STACK_BYTES;
  ::sigaltstack(&stack, nullptr);
}

}  // namespace

// Close-on-exec, so that a started installer does not inherit the log; private to the user, also
// when an earlier version made it readable to others.
std::FILE* open_for_append(const std::filesystem::path& file) noexcept {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
  std::FILE* stream = ::fdopen(fd, "a");
  if (stream == nullptr) ::close(fd);
  return stream;
}

bool make_line_buffered(std::FILE* file) noexcept { return std::setvbuf(file, nullptr, _IOLBF, BUFSIZ) == 0; }

int descriptor_of(std::FILE* file) noexcept { return ::fileno(file); }

long long process_id() noexcept { return static_cast<long long>(::getpid()); }

std::string stack_trace() {
  void* frames[MAX_FRAMES];
  const int count = backtrace(frames, MAX_FRAMES);
  const std::unique_ptr<char*, decltype(&std::free)> lines(backtrace_symbols(frames, count), std::free);
  std::string text;
  for (int i = 0; lines && i < count; ++i) text.append("  ").append(lines.get()[i]).append("\n");
  return text;
}

bool install_fatal_fault_handler() noexcept {
  void* warm_up[1];
  backtrace(warm_up, 1);
  use_alternate_stack();
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : FATAL_SIGNALS) {
    if (::sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace quenderlin::app::crash
