#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "app/desktop.hpp"

namespace quenderlin::security {
class Pairing;
}

namespace quenderlin::app {

using FileOpener = std::function<bool(const std::filesystem::path&)>;
using TextPrinter = std::function<void(const std::string&)>;

inline constexpr const char* PAIR_CODE_FILE = "pairing_code.txt";

// "Pairing code: {code}" and "Enter it in the app within {minutes} min." joined by line_break,
// with minutes = ttl / 60 rounded down, at least 1.
std::string pair_code_message(const std::string& code, double ttl, const char* line_break);

// The note shown in place of a code once wrong codes have stopped pairing, naming the addresses
// that sent them: without a desktop to ask for a new code at, a restart gives the budget back.
std::string pair_stopped_message(const char* line_break, const std::vector<std::uint32_t>& guessers = {});

// Shows a code without a GUI toolkit: writes PAIR_CODE_FILE in config_dir (the platform's line
// break, none after the last line) and opens it; prints the message instead when either fails.
void show_pair_code(const std::string& code, double ttl, const std::filesystem::path& config_dir,
                    const FileOpener& open, const TextPrinter& print);

// The same for the stopped note.
void show_pair_stopped(const std::vector<std::uint32_t>& guessers, const std::filesystem::path& config_dir,
                       const FileOpener& open, const TextPrinter& print);

// Standard output, flushed.
void print_to_stdout(const std::string& text);

// The desktop of a system without a GUI toolkit or display: the pairing code goes to a text
// file that is opened with the desktop's default application, and there is no tray.
class HeadlessDesktop : public Desktop {
 public:
  HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir);
  HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir, FileOpener open, TextPrinter print);

  // Unless a fallback is already under way, renews the code for PAIR_TTL_TRAY on a background
  // thread and shows it (or, when wrong codes have stopped pairing, the stopped note); the flag is
  // cleared afterwards, so the next call does it all again. A phone's request renews nothing
  // while a code is live, and then shows nothing.
  void open_pair_window(const std::string& start_tab, net::PairWindowOrigin origin) override;
  TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) override;

  bool pair_window_open() const;

 private:
  void show_fallback(net::PairWindowOrigin origin);

  security::Pairing& pairing_;
  std::filesystem::path config_dir_;
  FileOpener open_;
  TextPrinter print_;
  mutable std::mutex pair_win_lock_;
  bool pair_win_open_ = false;
};

}  // namespace quenderlin::app
