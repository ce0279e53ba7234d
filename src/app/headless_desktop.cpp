#include "app/headless_desktop.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/paths.hpp"
#include "base/product.hpp"
#include "base/threads.hpp"
#include "security/pairing.hpp"
#include "base/atomic_file.hpp"
#include "system/open_file.hpp"

namespace quenderlin::app {

std::string pair_code_message(const std::string& code, double ttl, const char* line_break) {
  const int minutes = std::max(1, static_cast<int>(ttl / 60));
  return "Pairing code: " + code + line_break + "Enter it in the app within " + std::to_string(minutes) + " min.";
}

std::string pair_stopped_message(const char* line_break, const std::vector<std::uint32_t>& guessers) {
  const std::string from = guessers.empty() ? "" : " from " + security::source_list(guessers);
  return "Pairing is stopped: too many wrong codes were tried" + from + "." + line_break + "Restart " +
         base::PRODUCT_NAME + " to pair a phone.";
}

namespace {

// Writes the message (with the platform's line break) to PAIR_CODE_FILE and opens it, or prints
// it (with line feeds) when either fails. message(line_break) makes the text.
void show_pair_text(const std::function<std::string(const char*)>& message, const std::filesystem::path& config_dir,
                    const FileOpener& open, const TextPrinter& print) {
  bool shown = false;
  try {
    // Absolute, so the opener never takes the path for one of its options.
    const auto file = std::filesystem::absolute(config_dir / PAIR_CODE_FILE);
    base::write_file_atomically(file, message(base::line_ending()));
    shown = open(file);
  } catch (const std::exception&) {
    shown = false;
  }
  if (!shown) print(message("\n") + "\n");
}

}  // namespace

void show_pair_code(const std::string& code, double ttl, const std::filesystem::path& config_dir,
                    const FileOpener& open, const TextPrinter& print) {
  show_pair_text([&](const char* line_break) { return pair_code_message(code, ttl, line_break); }, config_dir, open,
                 print);
}

void show_pair_stopped(const std::vector<std::uint32_t>& guessers, const std::filesystem::path& config_dir,
                       const FileOpener& open, const TextPrinter& print) {
  show_pair_text([&](const char* line_break) { return pair_stopped_message(line_break, guessers); }, config_dir, open,
                 print);
}

void print_to_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

HeadlessDesktop::HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir)
    : HeadlessDesktop(pairing, std::move(config_dir), system::open_file, print_to_stdout) {}

HeadlessDesktop::HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir, FileOpener open,
                                 TextPrinter print)
    : pairing_(pairing), config_dir_(std::move(config_dir)), open_(std::move(open)), print_(std::move(print)) {}

void HeadlessDesktop::open_pair_window(const std::string&, net::PairWindowOrigin origin) {
  {
    std::lock_guard guard(pair_win_lock_);
    if (pair_win_open_) return;
    pair_win_open_ = true;
  }
  base::start_detached([this, origin] { show_fallback(origin); });
}

// The user gets a fresh code each time; a phone only when no code is live, so that a phone's
// requests neither replace the code that is shown (or printed in the console's banner) nor start
// the viewer again for it.
void HeadlessDesktop::show_fallback(net::PairWindowOrigin origin) {
  struct ClearFlag {
    HeadlessDesktop& d;
    ~ClearFlag() {
      std::lock_guard guard(d.pair_win_lock_);
      d.pair_win_open_ = false;
    }
  } clear{*this};
  const auto code = origin == net::PairWindowOrigin::user ? pairing_.renew(security::PAIR_TTL_TRAY)
                                                          : pairing_.renew_unless_live(security::PAIR_TTL_TRAY);
  if (code) {
    show_pair_code(*code, security::PAIR_TTL_TRAY, config_dir_, open_, print_);
  } else if (const auto snap = pairing_.snapshot(); snap.stopped) {
    show_pair_stopped(snap.guessers, config_dir_, open_, print_);
  }
}

bool HeadlessDesktop::pair_window_open() const {
  std::lock_guard guard(pair_win_lock_);
  return pair_win_open_;
}

TrayOutcome HeadlessDesktop::run_tray(net::ExclusiveHTTPServer&, int) { return TrayOutcome::unavailable; }

}  // namespace quenderlin::app
