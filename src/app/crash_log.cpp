/*
 * Keeps one append-only log for errors that would otherwise end the process unseen.
 * enable_crash_log must succeed first: it fills the shared slot and installs the hooks, and until
 * then the writers return without doing anything. Uncaught exceptions arrive through the terminate
 * handler and the error reporter, and both lead to write_unhandled. Fatal faults go through the
 * platform handler, which reads the same slot.
 */
#include "app/crash_log.hpp"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/crash_log_platform.hpp"
#include "base/clock.hpp"
#include "base/threads.hpp"
#include "base/paths.hpp"
#include "base/product.hpp"

namespace quenderlin::app {
namespace crash {

Slot& slot() noexcept {
  static Slot crash_log_handle;  // the process-wide slot of the open crash log
  return crash_log_handle;
}

}  // namespace crash
namespace {

std::string format_now(const char* format) { return base::format_local_time(std::time(nullptr), format); }

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
// mangled name is returned instead.
std::string readable_type_name(const std::type_info* type) {
  if (type == nullptr) return "unknown error";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                         std::free);
  return status == 0 && name ? name.get() : type->name();
}

// "{type}: {message}" for the error that the exception_ptr holds.
std::string describe(std::exception_ptr error) {
  if (!error) return "std::terminate called without an active exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // typeid on the reference gives the thrown type, not the caught base: a
    // std::runtime_error("x") becomes "std::runtime_error: x".
    return readable_type_name(&typeid(e)) + ": " + e.what();
  } catch (...) {
    // The current exception's type can be asked for only inside a handler; a thrown int gives "int
    // (not derived from std::exception)".
    return readable_type_name(abi::__cxa_current_exception_type()) + " (not derived from std::exception)";
  }
}

[[noreturn]] void on_terminate() noexcept {
  write_unhandled(std::current_exception());
  std::abort();  // the fatal fault handler adds the stack of this end
}

bool write_start_record(std::FILE* file) {
  const std::string record = "\n=== started " + format_now("%Y-%m-%d %H:%M:%S") + " v" + base::VERSION + " pid " +
                             std::to_string(crash::process_id()) + " ===\n";
  // Flushing here shows at once whether the log can be written, so enabling fails early.
  return std::fputs(record.c_str(), file) >= 0 && std::fflush(file) == 0;
}

}  // namespace

std::FILE* enable_crash_log(const std::filesystem::path& config_dir) {
  try {
    std::error_code ec;
    base::make_private_directory(config_dir, ec);
    if (ec) return nullptr;
    std::FILE* file = crash::open_for_append(config_dir / "crash.log");
    if (file == nullptr) return nullptr;
    if (!crash::make_line_buffered(file) || !write_start_record(file)) {
      std::fclose(file);
      return nullptr;
    }
    crash::Slot& slot = crash::slot();
    // The slot is filled before the handler is installed, since a fault may come right after; a
    // failed install empties it again before the file is closed, so no writer sees a closed file.
    slot.file = file;
    slot.fd = crash::descriptor_of(file);
    if (!crash::install_fatal_fault_handler()) {
      slot.file = nullptr;
      slot.fd = -1;
      std::fclose(file);
      return nullptr;
    }
    // These hooks come last, so the failures handled above leave neither of them installed.
    std::set_terminate(on_terminate);
    base::set_error_reporter(write_unhandled);
    return file;
  } catch (...) {
    return nullptr;
  }
}

void write_unhandled(std::exception_ptr error) noexcept {
  std::FILE* file = crash::slot().file;
  if (file == nullptr) return;
  try {
    // One write per record keeps the records of two failing threads apart.
    const std::string record =
        "--- unhandled " + format_now("%H:%M:%S") + " ---\n" + describe(error) + "\n" + crash::stack_trace();
    std::fputs(record.c_str(), file);
    std::fflush(file);
  } catch (...) {
  }
}

void write_crash_record(std::string_view kind, std::string_view text) noexcept {
  std::FILE* file = crash::slot().file;
  if (file == nullptr) return;
  try {
    std::string record = "--- " + std::string(kind) + " " + format_now("%H:%M:%S") + " ---\n" + std::string(text);
    // The header line makes record non-empty, so back() is valid even for an empty text, which
    // gets no extra line break.
    if (record.back() != '\n') record += '\n';
    std::fputs(record.c_str(), file);
    std::fflush(file);
  } catch (...) {
  }
}

namespace {

// What tells records apart for write_crash_record_once: the kind, and the text with every "0x"
// number as "0x#".
std::string crash_record_key(std::string_view kind, std::string_view text) {
  std::string key(kind);
  // The line break separates kind and text, so "a" with "bc" and "ab" with "c" get different keys.
  key += '\n';
  const auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A number needs a hex digit after "0x" and no letter or digit before it: "at 0x7ffe" becomes
    // "at 0x#", while "a0x1f" and a bare "0x" stay.
    const bool number = text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                        is_hex(text[i + 2]) && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (!number) {
      key += text[i];
      continue;
    }
    key += "0x#";
    // Stops on the number's last digit, because the outer loop's ++i then steps past it.
    for (i += 2; i + 1 < text.size() && is_hex(text[i + 1]);) ++i;
  }
  return key;
}

}  // namespace

void write_crash_record_once(std::string_view kind, std::string_view text) noexcept {
  crash::Slot& slot = crash::slot();
  if (slot.file == nullptr) return;
  try {
    {
      // The key is claimed under the lock, so of two threads with the same record only one writes;
      // the lock is released before the file is written.
      std::lock_guard guard(slot.once_lock);
      if (!slot.written_once.insert(crash_record_key(kind, text)).second) return;
    }
    write_crash_record(kind, text);
  } catch (...) {
  }
}

}  // namespace quenderlin::app
