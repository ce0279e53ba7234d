// Drives the Wayland input layer directly, for the end-to-end tests under sway and the benchmark:
//   wayland_tool chars FILE   the virtual keyboard types FILE's UTF-8 text per character
//   wayland_tool text FILE    type_text with FILE's text (the clipboard path over data control)
//   wayland_tool key NAME     send_key(NAME)
//   wayland_tool portal FILE  the RemoteDesktop portal's keyboard types FILE's text per
//                             character, then presses Enter
//   wayland_tool hold LAYOUT  puts a keyboard with the XKB layout LAYOUT on the seat, the way a
//                             desktop has one, prints "ready" and keeps it until stdin closes
//   wayland_tool steps -      one keyboard for a run of steps, as the program has one for its
//                             whole life: reads lines "key NAME" or "chars TEXT" (UTF-8, "\n"
//                             for a line break) from stdin and answers each with "ok",
//                             "unknown key" or "failed: ..."
// With a third argument "hold" the tool keeps serving the clipboard afterwards (a Wayland
// clipboard lives only as long as its owner) until standard input closes.
// Prints the milliseconds that the call took, "unknown key" for a name not in the table, and
// the typing log's lines on standard error.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/paths.hpp"
#include "input/char_typing.hpp"
#include "input/clipboard_paste.hpp"
#include "input/remote_desktop.hpp"
#include "input/special_keys.hpp"
#include "input/text_injector.hpp"
#include "input/wayland_seat.hpp"
#include "virtual-keyboard-unstable-v1-client.h"

namespace {

using namespace quenderlin;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void wait_for_stdin_to_close() {
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
}

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    g->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener REGISTRY{on_global, on_global_remove};

// The user's own keyboard: a virtual one with the layout's keymap, which never types.
int hold_keyboard(const char* layout) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Globals g;
  wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY, &g);
  wl_display_roundtrip(display);
  if (g.seat == nullptr || g.manager == nullptr) return 1;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{nullptr, nullptr, layout, nullptr, nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return 1;
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("held-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) return 1;
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.manager, g.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
  wl_display_roundtrip(display);
  std::puts("ready");
  std::fflush(stdout);
  wait_for_stdin_to_close();
  wl_display_disconnect(display);
  return 0;
}

int type_through_portal(const std::string& text) {
  auto keyboard = input::make_remote_desktop_keyboard(base::config_dir());
  input::TypingContext tools{*keyboard, nullptr, [](input::milliseconds ms) { std::this_thread::sleep_for(ms); },
                             [] { return 0.0; }, [](const std::string&) {}};
  try {
    input::type_chars(input::decode_utf8(text), tools);
    keyboard->press(input::Key::enter);
    keyboard->release(input::Key::enter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One keyboard, one connection, many steps: a receiver sees what the program's phrases and keys
// look like, with no keyboard coming and going between them.
int run_steps() {
  input::WaylandBackend backend = input::make_wayland_backend(true, false);
  input::Keyboard& keyboard = *backend.keyboard;
  const input::Pause pause = [](input::milliseconds ms) { std::this_thread::sleep_for(ms); };
  input::TypingContext tools{keyboard, nullptr, pause, [] { return 0.0; }, [](const std::string&) {}};
  char line[4096];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::string step = line;
    if (!step.empty() && step.back() == '\n') step.pop_back();
    const std::size_t space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : unescape(step.substr(space + 1));
    try {
      if (verb == "key") {
        std::puts(input::send_key(arg, keyboard) ? "ok" : "unknown key");
      } else {
        input::type_chars(input::decode_utf8(arg), tools);
        std::puts("ok");
      }
    } catch (const std::exception& e) {
      std::printf("failed: %s\n", e.what());
    }
    std::fflush(stdout);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: wayland_tool chars|text|key|hold ARG [hold]\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "hold") return hold_keyboard(argv[2]);
  if (mode == "portal") return type_through_portal(read_file(argv[2]));
  if (mode == "steps") return run_steps();

  input::WaylandBackend backend = input::make_wayland_backend(true, mode == "text");
  input::Keyboard& keyboard = *backend.keyboard;
  const input::Pause pause = [](input::milliseconds ms) { std::this_thread::sleep_for(ms); };
  input::TextInjector injector(
      std::move(backend.keyboard), backend.clipboard, input::type_text_via_clipboard, pause,
      [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
      [](const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); });
  const std::string arg = mode == "key" ? argv[2] : read_file(argv[2]);
  int status = 0;
  if (mode == "chars") {
    // Connect (and upload the first keymap) before the clock starts: the program's keyboard is
    // made once for the process, so a phrase never pays for that.
    try {
      keyboard.press(input::Key::control);
      keyboard.release(input::Key::control);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    if (mode == "text") {
      injector.type_text(arg);
    } else if (mode == "chars") {
      // The per-character path alone, as type_text takes it after a failed paste.
      input::TypingContext tools{keyboard, nullptr, pause, [] { return 0.0; }, [](const std::string&) {}};
      input::type_chars(input::decode_utf8(arg), tools);
    } else if (!injector.send_key(arg)) {
      std::puts("unknown key");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    status = 1;
  }
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", took);
  std::fflush(stdout);
  if (argc > 3 && std::string(argv[3]) == "hold") wait_for_stdin_to_close();
  return status;
}
