/*
 * Assembles the TextInjector from the platform's keyboard and text method, passing sleep, clock
 * and log in as callables.
 */
#include "input/make_injector.hpp"

#include <thread>

#include "base/paths.hpp"
#include "input/text_injector.hpp"
#include "input/type_log.hpp"

namespace quenderlin::input {
namespace {

// Counts from an arbitrary start and never runs backwards, so only the difference between two
// readings means something.
double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard> clipboard) {
  const std::filesystem::path log_file = base::config_dir() / TYPE_LOG;
  return std::make_unique<TextInjector>(
      make_keyboard(), std::move(clipboard), platform_type_text(),
      [](milliseconds pause) { std::this_thread::sleep_for(pause); }, steady_seconds,
      [log_file](const std::string& msg) { type_log(log_file, msg); });
}

}  // namespace quenderlin::input
