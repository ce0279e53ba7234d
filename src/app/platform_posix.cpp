/*
 * Supplies the POSIX side of the platform calls, turning Ctrl+C into an ordinary function call on
 * a waiting thread.
 */
#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <thread>

#include "app/platform.hpp"
#include "base/threads.hpp"

namespace quenderlin::app {

std::vector<std::string> command_line_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string read_hostname() {
  char name[HOST_NAME_MAX + 1] = {};
  // The zeroed last byte is kept from gethostname, so the name is terminated even when cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

void switch_stdout_to_utf8() noexcept {}

void on_interrupt(std::function<void()> handler) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  // Blocked before the thread starts: threads inherit this mask, so SIGINT stays pending for
  // sigwait instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  base::start_detached([set, handler = std::move(handler)] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    handler();
  });
}

void ignore_broken_pipes() noexcept { std::signal(SIGPIPE, SIG_IGN); }

// DPI awareness and the application identity are Windows notions.
void set_dpi_awareness() noexcept {}
void set_app_user_model_id() noexcept {}

}  // namespace quenderlin::app
