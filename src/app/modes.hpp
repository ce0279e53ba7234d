#pragma once

#include <string>

#include "app/cli.hpp"
#include "app/desktop.hpp"
#include "app/event_loop.hpp"
#include "app/process_info.hpp"
#include "app/shutdown.hpp"
#include "app/single_instance.hpp"
#include "input/injector.hpp"
#include "net/routes.hpp"
#include "security/nonce_guard.hpp"
#include "security/pairing.hpp"

namespace quenderlin::app {

// The process-wide state that main owns and the long-running modes share, with the options.
struct ProcessState {
  CommandLine options;
  ProcessInfo& info;
  security::Pairing& pairing;
  security::NonceGuard& nonces;
  net::RequestPairGate& request_pair_gate;
  input::Injector& injector;
  Desktop& desktop;
  EventLoop* gui_loop = nullptr;  // null without a GUI toolkit or display
  Shutdown& shutdown;
};

// The server in the foreground with a code printed at once, until Ctrl+C. Gives the exit status.
int run_console_mode(ProcessState& rt, const std::string& secret);

// The default mode: the server in the background, the tray on this thread. The bound port goes
// to the instance lock, for a later start to find.
int run_tray_mode(ProcessState& rt, const std::string& secret, TrayInstance& instance);

}  // namespace quenderlin::app
