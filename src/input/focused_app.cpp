/*
 * Merges several focus lookups into one, and puts a lookup in place of a keyboard's own answer
 * about the focused window. Both wrappers own what they are given and cache no names, so each
 * question goes to the lookups afresh. Key events pass straight to the wrapped keyboard.
 */
#include "input/focused_app.hpp"

#include <utility>

namespace quenderlin::input {
namespace {

class AllOf : public FocusedApp {
 public:
  explicit AllOf(std::vector<std::unique_ptr<FocusedApp>> lookups) : lookups_(std::move(lookups)) {}

  std::vector<std::string> names() override {
    std::vector<std::string> all;
    for (const std::unique_ptr<FocusedApp>& lookup : lookups_) {
      try {
        // A lookup that throws adds nothing, and earlier names stay: {a}, a throw, then {b, a}
        // gives {a, b, a}, duplicates kept.
        for (std::string& name : lookup->names()) all.push_back(std::move(name));
      } catch (...) {
        // This one cannot tell; the others may.
      }
    }
    return all;
  }

 private:
  std::vector<std::unique_ptr<FocusedApp>> lookups_;
};

class KeyboardWithFocusedApp : public Keyboard {
 public:
  KeyboardWithFocusedApp(std::unique_ptr<Keyboard> keyboard, std::unique_ptr<FocusedApp> lookup)
      : keyboard_(std::move(keyboard)), lookup_(std::move(lookup)) {}

  void press(Key key) override { keyboard_->press(key); }
  void release(Key key) override { keyboard_->release(key); }
  void begin_typing(std::u32string_view text) override { keyboard_->begin_typing(text); }
  void type_char(char32_t c) override { keyboard_->type_char(c); }
  void finish_typing() override { keyboard_->finish_typing(); }
  bool has_display() const override { return keyboard_->has_display(); }
  // The base class has a default for this, so without the forward the wrapped keyboard's answer
  // would silently become false.
  bool unknown_window_is_terminal() const override { return keyboard_->unknown_window_is_terminal(); }

  std::vector<std::string> focused_window_classes() override {
    // `Keyboard` promises no throw here but a lookup may, so failure becomes an empty answer; the
    // wrapped keyboard is not asked instead.
    try {
      return lookup_->names();
    } catch (...) {
      return {};
    }
  }

 private:
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<FocusedApp> lookup_;
};

}  // namespace

std::unique_ptr<FocusedApp> all_of(std::vector<std::unique_ptr<FocusedApp>> lookups) {
  return std::make_unique<AllOf>(std::move(lookups));
}

std::unique_ptr<Keyboard> with_focused_app(std::unique_ptr<Keyboard> keyboard, std::unique_ptr<FocusedApp> lookup) {
  return std::make_unique<KeyboardWithFocusedApp>(std::move(keyboard), std::move(lookup));
}

}  // namespace quenderlin::input
