/*
 * Builds the console messages as strings and leaves the printing to the caller. The pairing note
 * and the banner share code_line, so the code and its lifetime read the same in both.
 */
#include "app/console_text.hpp"

namespace quenderlin::app {
namespace {

const std::string RULE(52, '=');

std::string code_line(const std::string& code, int minutes) {
  return "  Pairing code: " + code + "   (valid " + std::to_string(minutes) + " min)\n";
}

}  // namespace

std::string pairing_note(const std::string& code, int minutes) {
  return "\n" + code_line(code, minutes) +
         "  Enter it in the app: Settings -> Pair new PC\n"
         "\n"
         "  NOTE: this only works while THIS server is running, because the\n"
         "  phone fetches the secret from it. Use --console to keep it up.\n"
         "\n";
}

// The rule line opens and closes the banner, and the address goes into the URL unchanged, without
// brackets or escaping.
std::string console_banner(const std::string& hostname, const std::string& address, int port, const std::string& code,
                           int minutes) {
  return RULE + "\n" + "  Quenderlin server  -  " + hostname + "\n" + "  http://" + address + ":" +
         std::to_string(port) + "\n" + code_line(code, minutes) +
         "  In the app: Settings -> Pair new PC -> enter the code\n"
         "  Ctrl+C to stop\n" +
         RULE + "\n\n";
}

std::string busy_port_line(int requested, int bound) {
  return "  (port " + std::to_string(requested) + " was busy -> using free port " + std::to_string(bound) + ")\n";
}

std::string autostart_status_line(bool enabled) {
  return std::string("  autostart: ") + (enabled ? "ON" : "off") + "\n";
}

// Shows the requested value, not the resulting state: "on" with ok false gives "autostart -> on
// (failed / not Windows)".
std::string autostart_change_line(const std::string& value, bool ok) {
  return "  autostart -> " + value + (ok ? "" : "  (failed / not Windows)") + "\n";
}

}  // namespace quenderlin::app
