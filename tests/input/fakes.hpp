#pragma once

// Recording fakes of the keyboard and the clipboard. Every call, pause and log line goes into one
// list of events, so that a test can check the exact order of steps; a pause only advances the
// fake clock.
#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/typing_context.hpp"
#include "base/utf8.hpp"

namespace quenderlin::input::testing {

struct Recorder {
  std::vector<std::string> events;
  double now = 1000.0;

  Pause pause() {
    return [this](milliseconds ms) {
      events.push_back("pause " + std::to_string(ms.count()));
      now += static_cast<double>(ms.count()) / 1000.0;
    };
  }
  base::SecondsClock clock() {
    return [this] { return now; };
  }
  LogLine log() {
    return [this](const std::string& msg) { events.push_back("log " + msg); };
  }
  std::vector<std::string> matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  std::size_t index_of(const std::string& event) const {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i] == event) return i;
    }
    return events.size();
  }
};

inline const char* key_name(Key key) {
  switch (key) {
    case Key::enter:
      return "enter";
    case Key::backspace:
      return "backspace";
    case Key::tab:
      return "tab";
    case Key::escape:
      return "escape";
    case Key::del:
      return "delete";
    case Key::up:
      return "up";
    case Key::down:
      return "down";
    case Key::left:
      return "left";
    case Key::right:
      return "right";
    case Key::home:
      return "home";
    case Key::end:
      return "end";
    case Key::control:
      return "control";
    case Key::command:
      return "command";
    case Key::v:
      return "v";
  }
  return "?";
}

// A keyboard that records every call and keeps track of the keys it holds down. `refuse_once`
// names calls ("press v", "release control") that fail the first time they come: a refused
// press has put its key down all the same, a refused release has left it down.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(Recorder& rec) : rec_(rec) {}
  void press(Key key) override {
    fail_if(fail_press);
    const std::string event = std::string("press ") + key_name(key);
    rec_.events.push_back(event);
    down.insert(key);
    refuse_if_listed(event);
  }
  void release(Key key) override {
    const std::string event = std::string("release ") + key_name(key);
    rec_.events.push_back(event);
    refuse_if_listed(event);
    down.erase(key);
  }
  void type_char(char32_t c) override {
    fail_if(fail_typing);
    std::string text;
    base::append_utf8(text, static_cast<std::uint32_t>(c));
    rec_.events.push_back("type " + text);
  }
  void finish_typing() override { rec_.events.push_back("finish typing"); }
  std::vector<std::string> focused_window_classes() override { return window_classes; }
  bool unknown_window_is_terminal() const override { return unknown_is_terminal; }

  bool fail_press = false;
  bool fail_typing = false;
  std::vector<std::string> refuse_once;
  std::set<Key> down;
  std::vector<std::string> window_classes{"receiver", "Receiver"};
  bool unknown_is_terminal = false;

 private:
  static void fail_if(bool fail) {
    if (fail) throw InputError("KeyboardError", "synthesiser refused");
  }
  void refuse_if_listed(const std::string& event) {
    const auto found = std::find(refuse_once.begin(), refuse_once.end(), event);
    if (found == refuse_once.end()) return;
    refuse_once.erase(found);
    throw InputError("KeyboardError", "synthesiser refused " + event);
  }
  Recorder& rec_;
};

// A clipboard that holds `content` and confirms a write only from the `confirm_from`-th write on
// (never, when it is not set).
class FakeClipboard : public Clipboard {
 public:
  explicit FakeClipboard(Recorder& rec) : rec_(rec) {}

  std::optional<std::string> read_text() override {
    rec_.events.push_back("clip read");
    if (fail_read) throw std::runtime_error("clipboard is busy");
    return content.text;
  }
  void write_text(const std::string& text) override {
    rec_.events.push_back("clip write " + text);
    ++writes;
    if (confirm_from && writes >= *confirm_from) content = ClipboardContent{text, {{"text/plain", text}}};
  }
  std::optional<ClipboardContent> save() override {
    rec_.events.push_back("clip save");
    if (fail_save) return std::nullopt;
    return content;
  }
  void restore(const ClipboardContent& saved) override {
    rec_.events.push_back("clip restore " + std::to_string(saved.formats.size()) + " formats");
    content = saved;
  }

  ClipboardContent content;
  std::optional<int> confirm_from = 1;
  bool fail_read = false;
  bool fail_save = false;
  int writes = 0;

 private:
  Recorder& rec_;
};

inline ClipboardContent text_content(const std::string& text) { return {text, {{"text/plain", text}}}; }

}  // namespace quenderlin::input::testing
