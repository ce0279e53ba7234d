// Drives the input layer directly, the way the command route does, for the end-to-end tests and
// the benchmark:
//   inject_tool chars FILE   the keyboard synthesiser types FILE's UTF-8 text per character
//   inject_tool text FILE    type_text with FILE's text (the clipboard path, over QClipboard)
//   inject_tool key NAME     send_key(NAME)
// With a third argument "hold", the tool keeps serving the clipboard afterwards (an X11
// clipboard lives only as long as its owner) until standard input closes.
// Prints the milliseconds that the call took, and "unknown key" for a name not in the table.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "input/char_typing.hpp"
#include "base/paths.hpp"
#include "input/text_injector.hpp"
#include "ui/desktop/qt_desktop_impl.hpp"

namespace {

using namespace quenderlin;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

int type_per_character(const std::string& text) {
  auto keyboard = input::make_keyboard();
  input::TypingContext tools{*keyboard, nullptr, [](input::milliseconds ms) { std::this_thread::sleep_for(ms); },
                             [] { return 0.0; }, [](const std::string&) {}};
  const auto start = std::chrono::steady_clock::now();
  input::type_chars(input::decode_utf8(text), tools);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", took);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: inject_tool chars|text|key ARG\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "chars") return type_per_character(read_file(argv[2]));

  QApplication app(argc, argv);  // the clipboard needs the GUI thread's loop running
  auto injector = input::make_injector(ui::make_qt_clipboard(), base::config_dir());
  const std::string arg = mode == "text" ? read_file(argv[2]) : argv[2];
  int status = 0;
  const bool hold = argc > 3 && std::string(argv[3]) == "hold";
  std::thread worker([&] {
    const auto start = std::chrono::steady_clock::now();
    try {
      if (mode == "text") {
        injector->type_text(arg);
      } else if (!injector->send_key(arg)) {
        std::puts("unknown key");
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      status = 1;
    }
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", took);
    std::fflush(stdout);
    if (hold) {
      char buffer[64];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
    }
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  worker.join();
  return status;
}
