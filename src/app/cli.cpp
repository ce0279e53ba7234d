/*
 * Turns the argument list into either a filled CommandLine or a finished ending with its text and
 * exit status, and prints nothing itself. getopt_long scans a private copy of the arguments, and
 * its return codes drive one switch that stores options or returns early. The first help request
 * or error ends the scan, so later arguments are not looked at. The scan state lives in getopt's
 * global variables, so two threads must not parse at the same time.
 */
#include "app/cli.hpp"

#include <getopt.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/product.hpp"

namespace quenderlin::app {
namespace {

// Starting at 1000 keeps these codes clear of every character value, so they cannot collide with
// 'h' or ':' in the switch.
enum OptionId { opt_pair = 1000, opt_reset, opt_port, opt_console, opt_autostart, opt_version };

constexpr option LONG_OPTIONS[] = {
    {"pair", no_argument, nullptr, opt_pair},
    {"reset", no_argument, nullptr, opt_reset},
    {"port", required_argument, nullptr, opt_port},
    {"console", no_argument, nullptr, opt_console},
    {"autostart", required_argument, nullptr, opt_autostart},
    {"version", no_argument, nullptr, opt_version},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

constexpr const char* USAGE_LINE =
    "usage: quenderlin [-h] [--pair] [--reset] [--port PORT] [--console] [--autostart {on,off,status}] [--version]\n";

std::string help_body() {
  return "\n"
         "Types text dictated on a paired phone into the focused window.\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  --pair                print a pairing code and exit\n"
         "  --reset               new secret (re-pair all phones)\n"
         "  --port PORT           HTTP port (default " +
         std::to_string(base::DEFAULT_PORT) +
         ")\n"
         "  --console             console mode (debug, no tray)\n"
         "  --autostart {on,off,status}\n"
         "                        manage 'Start with Windows' (logon entry) and exit\n"
         "  --version             print version and exit\n";
}

ParseResult usage_error(const std::string& message) {
  ParseResult r;
  r.exit_status = 2;
  r.err = std::string(USAGE_LINE) + "quenderlin: error: " + message + "\n";
  return r;
}

// A decimal integer with an optional sign and surrounding blanks.
std::optional<long long> parse_port(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // Only the digits after a sign are checked: "+80" starts at index 1, while "" and "-" have no
  // digits left and give nullopt.
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
  }
  // Eighteen digits reach at most 999999999999999999, which fits a long long, so strtoll below
  // cannot overflow.
  if (text.size() - i > 18) return text[0] == '-' ? LLONG_MIN : LLONG_MAX;  // no port either way
  return std::strtoll(text.c_str(), nullptr, 10);
}

// The option as the user wrote it, for error messages.
std::string spelled(const char* arg) {
  std::string s = arg ? arg : "";
  return s.substr(0, s.find('='));
}

}  // namespace

std::string usage_text() { return std::string(USAGE_LINE) + help_body(); }

// args[0] must be the program name, because the scan starts at index 1.
ParseResult parse_command_line(const std::vector<std::string>& args) {
  // getopt_long takes writable char pointers and may reorder them; they point into this copy,
  // whose strings must not change while argv is in use.
  std::vector<std::string> storage = args;
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  CommandLine cmd;
  optind = 0;  // restart the scan (GNU and MinGW): the parser may run more than once
  opterr = 0;
  for (;;) {
    const int current = optind == 0 ? 1 : optind;
    // The leading ':' makes a missing argument return ':' instead of '?', which gives it its own
    // message.
    const int c = getopt_long(argc, argv.data(), ":h", LONG_OPTIONS, nullptr);
    if (c == -1) break;
    const char* word = current < argc ? argv[current] : "";
    switch (c) {
      case opt_pair:
        cmd.pair = true;
        break;
      case opt_reset:
        cmd.reset = true;
        break;
      case opt_console:
        cmd.console = true;
        break;
      case opt_version:
        cmd.version = true;
        break;
      case opt_port: {
        const auto port = parse_port(optarg);
        if (!port) return usage_error(std::string("argument --port: invalid int value: '") + optarg + "'");
        // The range is not checked here: 70000 is stored as it is.
        cmd.port = *port;
        break;
      }
      case opt_autostart: {
        const std::string value = optarg;
        if (value != "on" && value != "off" && value != "status") {
          return usage_error("argument --autostart: invalid choice: '" + value +
                             "' (choose from 'on', 'off', 'status')");
        }
        cmd.autostart = value;
        break;
      }
      case 'h': {
        ParseResult r;
        r.out = usage_text();
        return r;
      }
      case ':':
        return usage_error("argument " + spelled(word) + ": expected one argument");
      default: {
        // A code below 256 in optopt is an unknown short option, such as 'x' for "-x"; "--pair=1"
        // leaves 1000 there and is reported by its spelling.
        if (optopt != 0 && optopt < 256) return usage_error(std::string("unrecognized arguments: -") + char(optopt));
        return usage_error("unrecognized or ambiguous option: " + spelled(word));
      }
    }
  }
  // getopt_long has moved the operands behind the options, so whatever remains from optind on is
  // an operand, and none is accepted.
  if (optind < argc) {
    std::string rest;
    for (int i = optind; i < argc; ++i) rest += (rest.empty() ? "" : " ") + std::string(argv[i]);
    return usage_error("unrecognized arguments: " + rest);
  }
  ParseResult r;
  r.options = cmd;
  return r;
}

// --reset and --port do not choose a mode, so "--reset --port 9000" still counts as tray mode.
bool is_tray_mode(const CommandLine& cmd) { return !cmd.version && !cmd.autostart && !cmd.pair && !cmd.console; }

}  // namespace quenderlin::app
