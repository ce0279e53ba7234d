// The composition root: makes the process-wide state, runs start-up in its fixed order and ends
// the process. Everything it calls lives in the modules under src/.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/console.hpp"
#include "app/console_text.hpp"
#include "app/crash_log.hpp"
#include "app/desktop_session.hpp"
#include "app/foreground.hpp"
#include "app/headless_desktop.hpp"
#include "app/modes.hpp"
#include "base/allocator.hpp"
#include "base/clock.hpp"
#include "base/paths.hpp"
#include "app/platform.hpp"
#include "app/shutdown.hpp"
#include "app/single_instance.hpp"
#include "base/product.hpp"
#include "input/text_injector.hpp"
#include "security/nonce_guard.hpp"
#include "security/pairing.hpp"
#include "security/secret_store.hpp"
#include "system/autostart.hpp"
#include "system/updater.hpp"

namespace {

using namespace quenderlin;

// The process-wide objects that main owns and lends to the modes.
struct OwnedState {
  app::ProcessInfo info;
  security::Pairing pairing;
  security::NonceGuard nonces;
  net::RequestPairGate request_pair_gate;
  app::Shutdown shutdown;
  system::UpdateSlot updates;  // UPDATE_INFO: written by the update thread, read by the tray menu
  std::FILE* crash_log_handle = nullptr;
};

void print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

int serve_autostart(const app::CommandLine& cmd) {
  if (*cmd.autostart == "status") {
    print(app::autostart_status_line(system::autostart_enabled()));
  } else {
    const bool enable = *cmd.autostart == "on";
    print(app::autostart_change_line(*cmd.autostart, system::autostart_set(enable, cmd.port)));
  }
  return 0;
}

int serve_pair(OwnedState& state) {
  const std::string code = state.pairing.open(security::PAIR_TTL_CONSOLE);
  print(app::pairing_note(code, static_cast<int>(security::PAIR_TTL_CONSOLE) / 60));
  return 0;
}

int refuse_unusable_secret(const OwnedState& state) {
  const std::u8string file = (state.info.config_dir / "config.json").u8string();
  std::cerr << "  [secret] " << std::string(file.begin(), file.end())
            << " does not hold a usable secret; move it away or start once with --reset"
               " (every phone must then pair again)\n";
  return 1;
}

// A note about the replay journal: a line on the console (tray mode has none to read it) and a
// record in the crash log.
void report_replay_note(const std::string& line) {
  print(line + "\n");
  app::write_crash_record("replay", line);
}

// The replay memory outlives the process through its journal. Without one (an unwritable
// CONFIG_DIR, a full disk) it lasts as long as the process, and requests stamped before this
// start, which may have been accepted by an earlier run, are refused.
void keep_replay_journal(security::NonceGuard& nonces, const std::filesystem::path& config_dir) {
  const std::int64_t start_ms = base::wall_ms();
  nonces.set_reporter(report_replay_note);
  const auto file = config_dir / security::NONCE_FILE;
  try {
    nonces.keep_in(file, start_ms);
  } catch (const std::exception& e) {
    nonces.refuse_stamped_before(start_ms);
    report_replay_note("  [replay] cannot keep " + file.filename().string() + " (" + e.what() +
                       "): requests stamped before this start are refused");
  }
}

// The long-running modes, with the desktop that this build and this session allow.
int run_long_running(OwnedState& state, const app::CommandLine& cmd, const std::string& secret,
                     app::TrayInstance* tray_instance, int argc, char** argv) {
  base::tune_allocator_for_long_life();
  keep_replay_journal(state.nonces, state.info.config_dir);
  app::ignore_broken_pipes();
  // Ctrl+C must reach only the waiting thread, so its mask is set before any other thread exists.
  if (cmd.console) app::on_interrupt([&state] { state.shutdown.trigger(); });
  // The session, the desktop and the injector live until the process ends: they are never freed.
  auto* gui = app::start_desktop(argc, argv, state.info, state.pairing, state.updates).release();
  app::Desktop* desktop = gui ? gui->desktop.get() : nullptr;
  if (desktop == nullptr) desktop = new app::HeadlessDesktop(state.pairing, state.info.config_dir);
  input::Injector* injector = input::make_injector(gui ? gui->clipboard : nullptr, state.info.config_dir).release();
  app::ProcessState rt{cmd,
                       state.info,
                       state.pairing,
                       state.nonces,
                       state.request_pair_gate,
                       *injector,
                       *desktop,
                       gui ? gui->loop.get() : nullptr,
                       state.shutdown};
  return cmd.console ? app::run_console_mode(rt, secret) : app::run_tray_mode(rt, secret, *tray_instance);
}

int run(OwnedState& state, int argc, char** argv) {
  state.info.config_dir = base::config_dir();
  state.crash_log_handle = app::enable_crash_log(state.info.config_dir);
  app::switch_stdout_to_utf8();
  app::set_dpi_awareness();
  app::set_app_user_model_id();

  const auto parsed = app::parse_command_line(app::command_line_arguments(argc, argv));
  if (!parsed.options || !app::is_tray_mode(*parsed.options))
    app::connect_console(parsed.options && parsed.options->console);
  if (!parsed.options) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return parsed.exit_status;
  }
  const app::CommandLine& cmd = *parsed.options;
  if (cmd.version) {
    print(std::string(base::VERSION) + "\n");
    return 0;
  }
  if (cmd.autostart) return serve_autostart(cmd);

  // One tray process per user: a second start shows the first one's pairing window and ends, before
  // it could replace the secret that the first one serves with.
  app::TrayInstance* tray_instance = nullptr;
  if (app::is_tray_mode(cmd)) {
    tray_instance = app::TrayInstance::claim(state.info.config_dir).release();  // held until the end
    if (tray_instance == nullptr) {
      app::let_other_process_take_the_foreground();
      app::ask_holder_to_show_pair_window(state.info.config_dir);
      return 0;
    }
  }
  const std::string secret = security::load_or_create_secret(cmd.reset, state.info.config_dir);
  if (cmd.pair) return serve_pair(state);
  if (!security::is_hex_text(secret)) return refuse_unusable_secret(state);
  return run_long_running(state, cmd, secret, tray_instance, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  static OwnedState state;  // never destroyed: the process ends through end_process
  state.info.hostname = app::read_hostname();
  int status = 1;
  try {
    status = run(state, argc, argv);
  } catch (...) {
    app::write_unhandled(std::current_exception());
    try {
      throw;
    } catch (const std::exception& e) {
      std::cerr << "quenderlin: " << e.what() << "\n";
    } catch (...) {
    }
    status = 1;
  }
  app::end_process(status);
}
