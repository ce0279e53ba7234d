#include "app/modes.hpp"

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <memory>
#include <thread>

#include "app/console_text.hpp"
#include "app/quit_request.hpp"
#include "app/shutdown.hpp"
#include "base/threads.hpp"
#include "input/text_injector.hpp"
#include "net/discovery.hpp"
#include "net/http_server.hpp"
#include "security/transport.hpp"
#include "system/download.hpp"

namespace quenderlin::app {
namespace {

std::shared_ptr<const net::ServerContext> make_context(ProcessState& rt, const std::string& secret) {
  return std::make_shared<const net::ServerContext>(net::ServerContext{secret, security::derive_transport_key(secret),
                                                                       rt.info.hostname, rt.pairing, rt.nonces,
                                                                       rt.injector, rt.desktop, rt.request_pair_gate});
}

// Binds the control server and records the bound port (steps 1 to 3 of start_background).
// Shared with the threads that run or stop it, so it outlives them all.
std::shared_ptr<net::ExclusiveHTTPServer> bind_control_server(ProcessState& rt, const std::string& secret) {
  std::shared_ptr<net::ExclusiveHTTPServer> server = net::bind_server(rt.options.port, make_context(rt, secret));
  rt.info.server_port = server->port();
  return server;
}

// Starts the discovery responder and waits until its socket is bound (or could not be), so that
// a phone that queries right after the banner is answered.
void start_discovery(const ProcessState& rt) {
  struct Ready {
    std::promise<void> promise;
    std::once_flag once;
    void signal() {
      std::call_once(once, [this] { promise.set_value(); });
    }
  };
  auto ready = std::make_shared<Ready>();
  auto bound = ready->promise.get_future();
  base::start_detached([port = rt.info.server_port, hostname = rt.info.hostname, ready] {
    struct SignalOnExit {
      Ready& ready;
      ~SignalOnExit() { ready.signal(); }
    } on_exit{*ready};
    net::run_discovery_server_on(net::DISCOVERY_PORT, port, hostname, [&ready](int) { ready->signal(); });
  });
  bound.wait_for(std::chrono::seconds(5));
}

void print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void sleep_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(3600));
}

}  // namespace

int run_console_mode(ProcessState& rt, const std::string& secret) {
  auto server = bind_control_server(rt, secret);
  if (server->port() != rt.options.port) print(busy_port_line(static_cast<int>(rt.options.port), server->port()));
  start_discovery(rt);
  const std::string code = rt.pairing.open(security::PAIR_TTL_CONSOLE);
  const int minutes = static_cast<int>(security::PAIR_TTL_CONSOLE) / 60;
  print(rt.injector.console_line());
  print(console_banner(rt.info.hostname, net::get_local_ip(), server->port(), code, minutes));

  if (rt.gui_loop != nullptr) {
    // The GUI toolkit owns the main thread; the accept loop moves to a background thread. Should
    // the display go away, the server goes on without a desktop: the toolkit's thread stops
    // there for good, and Ctrl+C ends the process.
    rt.shutdown.set_action([loop = rt.gui_loop] { loop->quit(); });
    rt.gui_loop->on_display_lost([&rt] {
      rt.shutdown.set_action([] { end_process(0); });
      sleep_forever();
    });
    base::start_detached([server] { server->serve_forever(); });
    rt.gui_loop->run();
  } else {
    rt.shutdown.set_action([server] { server->stop(); });
    server->serve_forever();
  }
  server->stop();
  return 0;
}

int run_tray_mode(ProcessState& rt, const std::string& secret, TrayInstance& instance) {
  auto server = bind_control_server(rt, secret);
  instance.record_port(server->port());
  // The setup that an earlier run downloaded and started: gone once that setup has ended.
  base::start_detached([] { system::clean_up_earlier_downloads(); });
  start_discovery(rt);
  // A setup program's request to quit ends the run as the tray's Quit row does; headless, with no
  // loop to leave, the process ends at once.
  if (rt.gui_loop != nullptr) {
    rt.shutdown.set_action([server, loop = rt.gui_loop] {
      server->stop();
      loop->quit();
    });
  }
  on_quit_request([&shutdown = rt.shutdown] { shutdown.trigger(); });
  base::start_detached([server] { server->serve_forever(); });
  // A tray whose desktop went away (the session ended, the compositor crashed) ends with the
  // crash-log record and status 0; the next session's logon entry starts it again.
  if (rt.gui_loop != nullptr) rt.gui_loop->on_display_lost([] { end_process(0); });
  if (rt.desktop.run_tray(*server, server->port()) == TrayOutcome::ended) return 0;
  // No tray: keep serving. With a GUI toolkit its loop keeps the clipboard and window working.
  if (rt.gui_loop != nullptr) {
    rt.gui_loop->run();  // until a request to quit
    return 0;
  }
  sleep_forever();
}

}  // namespace quenderlin::app
