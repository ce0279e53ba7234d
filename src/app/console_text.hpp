#pragma once

#include <string>

namespace quenderlin::app {

// The lines that the command line and console mode print, each ending in a line break.
std::string pairing_note(const std::string& code, int minutes);
std::string console_banner(const std::string& hostname, const std::string& address, int port, const std::string& code,
                           int minutes);
std::string busy_port_line(int requested, int bound);
std::string autostart_status_line(bool enabled);
std::string autostart_change_line(const std::string& value, bool ok);

}  // namespace quenderlin::app
