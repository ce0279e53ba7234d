// Fatal structured exceptions (an unhandled-exception filter) and abort() (SIGABRT), with stacks
// from CaptureStackBackTrace written as module+offset, which a map or debug file of the build
// turns into names.
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/crash_log_platform.hpp"

namespace quenderlin::app::crash {
namespace {

constexpr USHORT MAX_FRAMES = 62;  // CaptureStackBackTrace's limit on older systems

const char* exception_name(DWORD code) noexcept {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_IN_PAGE_ERROR:
      return "in-page error";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    default:
      return "structured exception";
  }
}

// Writes straight to the file's OS handle: the C library's state may be broken by the fault.
void write_raw(const char* text) noexcept {
  const int fd = slot().fd;
  if (fd < 0) return;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(handle, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// One line "  module+0xoffset" (or the bare address) for a return address.
void format_frame(void* address, char* line, std::size_t size) noexcept {
  HMODULE module = nullptr;
  char module_path[MAX_PATH] = "?";
  if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module)) {
    ::GetModuleFileNameA(module, module_path, MAX_PATH);
    const char* base = std::strrchr(module_path, '\\');
    std::snprintf(
        line, size, "  %s+0x%llx\r\n", base ? base + 1 : module_path,
        static_cast<unsigned long long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
  } else {
    std::snprintf(line, size, "  %p\r\n", address);
  }
}

void write_raw_stack() noexcept {
  void* frames[MAX_FRAMES];
  const USHORT count = ::CaptureStackBackTrace(0, MAX_FRAMES, frames, nullptr);
  char line[MAX_PATH + 64];
  for (USHORT i = 0; i < count; ++i) {
    format_frame(frames[i], line, sizeof line);
    write_raw(line);
  }
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) noexcept {
  if (!slot().fault_reported.exchange(true)) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    char head[160];
    std::snprintf(head, sizeof head,
                  "--- fatal fault: exception 0x%08lx (%s) at %p ---\r\nstack of the faulting thread:\r\n",
                  static_cast<unsigned long>(record.ExceptionCode), exception_name(record.ExceptionCode),
                  record.ExceptionAddress);
    write_raw(head);
    write_raw_stack();
  }
  return EXCEPTION_CONTINUE_SEARCH;  // the fault takes its normal course
}

void on_abort(int signal) noexcept {
  if (!slot().fault_reported.exchange(true)) {
    write_raw("--- fatal fault: SIGABRT (abort) ---\r\nstack of the faulting thread:\r\n");
    write_raw_stack();
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

std::FILE* open_for_append(const std::filesystem::path& file) noexcept { return ::_wfopen(file.c_str(), L"a"); }

// The C runtime treats line buffering as full buffering: write every call through at once.
bool make_line_buffered(std::FILE* file) noexcept { return std::setvbuf(file, nullptr, _IONBF, 0) == 0; }

int descriptor_of(std::FILE* file) noexcept { return ::_fileno(file); }

long long process_id() noexcept { return static_cast<long long>(::GetCurrentProcessId()); }

std::string stack_trace() {
  void* frames[MAX_FRAMES];
  const USHORT count = ::CaptureStackBackTrace(0, MAX_FRAMES, frames, nullptr);
  std::string text;
  char line[MAX_PATH + 64];
  for (USHORT i = 0; i < count; ++i) {
    format_frame(frames[i], line, sizeof line);
    text += line;
    text.erase(text.size() - 2, 1);  // the text stream adds the CR itself
  }
  return text;
}

bool install_fatal_fault_handler() noexcept {
  ::SetUnhandledExceptionFilter(on_unhandled_exception);
  return std::signal(SIGABRT, on_abort) != SIG_ERR;
}

}  // namespace quenderlin::app::crash
