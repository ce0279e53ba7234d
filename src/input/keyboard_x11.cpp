// The keyboard synthesiser on X11: fake key events through the XTest extension.
//
// A character that the active layout has (at its first level, or at the second with Shift) is
// typed with its own key. Any other character gets a scratch keycode: a keycode that no key of
// the layout uses is mapped to the character's keysym for the rest of the run, and all scratch
// keycodes are put back to "no symbol" when the run ends. The mapping is never changed back in
// the middle of a run, because a receiving client fetches the keymap only when it handles the
// change notice, and it must still find the scratch mapping then. Putting them back waits until
// receivers are surely done with them, so a thread of the keyboard's own does it later; a run
// that starts before then simply goes on using them. Locked modifiers (Caps Lock, Shift Lock)
// are unlocked while our keys go in and locked again afterwards, so that a key types what the
// layout puts at the level we chose.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/threads.hpp"
#include "input/focused_window_x11.hpp"
#include "input/keyboard.hpp"
#include "input/typing_context.hpp"

namespace quenderlin::input {
namespace {

using Clock = std::chrono::steady_clock;

// How long a receiver is given to fetch the keymap after a change, before a scratch keycode is
// reused for another character in the middle of a run (the request waits for it), and before
// the scratch keycodes are put back once a run is over (off the request's path, so generous: a
// receiver on a loaded machine handles the change notice late, and fetches the keymap only then).
constexpr std::chrono::milliseconds SCRATCH_SETTLE{100};
constexpr std::chrono::milliseconds SCRATCH_RESTORE_DELAY{1000};

KeySym keysym_of(Key key) {
  switch (key) {
    case Key::enter:
      return XK_Return;
    case Key::backspace:
      return XK_BackSpace;
    case Key::tab:
      return XK_Tab;
    case Key::escape:
      return XK_Escape;
    case Key::del:
      return XK_Delete;
    case Key::up:
      return XK_Up;
    case Key::down:
      return XK_Down;
    case Key::left:
      return XK_Left;
    case Key::right:
      return XK_Right;
    case Key::home:
      return XK_Home;
    case Key::end:
      return XK_End;
    case Key::control:
      return XK_Control_L;
    case Key::command:
      return XK_Super_L;
    case Key::v:
      return XK_v;
  }
  return NoSymbol;
}

// The keysym that types c; line breaks and TAB as their keys. NoSymbol when none exists.
KeySym keysym_of_char(char32_t c) {
  if (c == U'\n' || c == U'\r') return XK_Return;
  if (c == U'\t') return XK_Tab;
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

bool is_keypad(KeySym sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct Placement {
  KeyCode code = 0;
  bool shift = false;
};

struct Scratch {
  KeyCode code = 0;
  KeySym sym = NoSymbol;
  Clock::time_point used{};
};

// Where each keysym sits in the layout's active group, and which keycodes are free.
struct LayoutMap {
  std::unordered_map<KeySym, Placement> keys;
  std::vector<KeyCode> free_codes;
};

LayoutMap read_layout(Display* display) {
  LayoutMap map;
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (xkb == nullptr) return map;
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  std::vector<std::pair<KeySym, Placement>> shifted;
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    const int groups = XkbKeyNumGroups(xkb, code);
    if (groups == 0) {
      map.free_codes.push_back(static_cast<KeyCode>(code));
      continue;
    }
    const int group = state.group % groups;
    const KeySym base = XkbKeySymEntry(xkb, code, 0, group);
    if (base != NoSymbol && !is_keypad(base)) map.keys.try_emplace(base, Placement{static_cast<KeyCode>(code), false});
    XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
    for (int i = 0; i < type->map_count; ++i) {
      const XkbKTMapEntryRec& entry = type->map[i];
      if (!entry.active || entry.mods.mask != ShiftMask || entry.level >= XkbKeyGroupWidth(xkb, code, group)) continue;
      const KeySym sym = XkbKeySymEntry(xkb, code, entry.level, group);
      if (sym != NoSymbol && !is_keypad(sym)) shifted.emplace_back(sym, Placement{static_cast<KeyCode>(code), true});
    }
  }
  for (const auto& [sym, placement] : shifted) map.keys.try_emplace(sym, placement);  // first level wins
  XkbFreeKeyboard(xkb, 0, True);
  return map;
}

class XTestKeyboard : public Keyboard {
 public:
  XTestKeyboard() {
    XSetErrorHandler(ignore_x_error);  // a refused request must not end the process
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    has_xtest_ = XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == True;
    restorer_ = std::thread([this] { base::run_guarded([this] { restore_when_due(); }); });
  }

  // Puts pending scratch keycodes back before the connection goes.
  ~XTestKeyboard() override {
    if (display_ == nullptr) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    restorer_.join();
    std::unique_lock lock(mutex_);
    if (restore_at_) {
      std::this_thread::sleep_until(*restore_at_);
      restore_scratch();
    }
    XCloseDisplay(display_);
  }

  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  bool has_display() const override { return display_ != nullptr; }

  std::vector<std::string> focused_window_classes() override {
    std::lock_guard lock(mutex_);
    if (display_ == nullptr) return {};
    return focused_client_classes(display_);
  }

  void press(Key key) override {
    std::lock_guard lock(mutex_);
    require_display();
    restore_at_.reset();
    clear_locks();
    const Placement placement = place(keysym_of(key));
    pressed_[key] = placement.code;
    send(placement.code, true);
    XFlush(display_);
  }

  void release(Key key) override {
    std::lock_guard lock(mutex_);
    require_display();
    const auto found = pressed_.find(key);
    const KeyCode code = found != pressed_.end() ? found->second : place(keysym_of(key)).code;
    if (found != pressed_.end()) pressed_.erase(found);
    send(code, false);
    if (pressed_.empty() && !in_run_) {
      restore_locks();
      schedule_restore();
    }
    XFlush(display_);
  }

  // Maps every character of the phrase that the layout lacks to a scratch keycode at once, when
  // they all fit in the free keycodes; otherwise type_char maps them one by one as they come.
  void begin_typing(std::u32string_view text) override {
    std::lock_guard lock(mutex_);
    if (display_ == nullptr || !has_xtest_) return;  // type_char reports it
    if (!in_run_) refresh_layout();
    in_run_ = true;
    restore_at_.reset();
    clear_locks();
    std::vector<KeySym> wanted;
    for (const char32_t c : text) {
      const KeySym sym = keysym_of_char(c);
      if (sym == NoSymbol || layout_.keys.contains(sym)) continue;
      if (std::find(wanted.begin(), wanted.end(), sym) != wanted.end()) continue;
      if (std::any_of(scratch_.begin(), scratch_.end(), [sym](const Scratch& s) { return s.sym == sym; })) continue;
      wanted.push_back(sym);
    }
    const std::vector<KeyCode> unused = unused_free_codes();
    if (wanted.empty() || wanted.size() > unused.size()) return;
    const Clock::time_point now = Clock::now();
    const std::size_t first = scratch_.size();
    for (std::size_t i = 0; i < wanted.size(); ++i) scratch_.push_back({unused[i], wanted[i], now});
    map_scratch_from(first);
    XFlush(display_);
  }

  void type_char(char32_t c) override {
    std::lock_guard lock(mutex_);
    require_display();
    const KeySym sym = keysym_of_char(c);
    if (sym == NoSymbol) return;  // no keysym can carry it (a NUL, say): nothing to type
    if (!in_run_) refresh_layout();
    in_run_ = true;
    restore_at_.reset();
    clear_locks();
    const Placement placement = place(sym);
    const std::optional<KeyCode> shift = placement.shift ? layout_code(XK_Shift_L) : std::nullopt;
    if (shift) send(*shift, true);
    send(placement.code, true);
    send(placement.code, false);
    if (shift) send(*shift, false);
    XFlush(display_);
  }

  void finish_typing() override {
    std::lock_guard lock(mutex_);
    in_run_ = false;
    if (pressed_.empty() && display_ != nullptr) {
      restore_locks();
      XFlush(display_);
      schedule_restore();
    }
  }

 private:
  // Called with mutex_ held. Our keys must mean what the layout says at its first and second
  // level, whatever the user left locked: Caps Lock (the Lock modifier), Shift Lock (Shift
  // locked), a locked level-three or group-switch modifier. So every locked modifier but the
  // one of Num Lock (which touches only the keypad, whose keysyms are never used) is unlocked
  // while our keys go in, and locked again once they are all up; a latched one is let go.
  void clear_locks() {
    if (locks_cleared_) return;
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return;
    const unsigned num_lock = XkbKeysymToModifiers(display_, XK_Num_Lock);
    saved_locks_ = state.locked_mods & ~num_lock & 0xFFu;
    if (saved_locks_ != 0) XkbLockModifiers(display_, XkbUseCoreKbd, saved_locks_, 0);
    if (state.latched_mods != 0) XkbLatchModifiers(display_, XkbUseCoreKbd, state.latched_mods, 0);
    locks_cleared_ = true;
  }

  // Called with mutex_ held: the locks that clear_locks undid are back.
  void restore_locks() {
    if (!locks_cleared_) return;
    if (saved_locks_ != 0) XkbLockModifiers(display_, XkbUseCoreKbd, saved_locks_, saved_locks_);
    saved_locks_ = 0;
    locks_cleared_ = false;
  }

  // Called with mutex_ held.
  void schedule_restore() {
    if (display_ == nullptr || scratch_.empty()) return;
    XSync(display_, False);
    restore_at_ = latest_scratch_use() + SCRATCH_RESTORE_DELAY;
    wake_.notify_all();
  }

  // Called with mutex_ held.
  void restore_scratch() {
    for (const Scratch& s : scratch_) map_keycode(s.code, NoSymbol);
    scratch_.clear();
    restore_at_.reset();
    XSync(display_, False);
  }

  // The restorer thread: puts the scratch keycodes back once they are due, unless a new run has
  // started using them in the meantime.
  void restore_when_due() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!restore_at_) {
        wake_.wait(lock);
      } else if (Clock::now() < *restore_at_) {
        wake_.wait_until(lock, *restore_at_);
      } else {
        restore_scratch();
      }
    }
  }

  void require_display() const {
    if (display_ == nullptr) throw InputError("KeyboardError", "no X display could be opened");
    if (!has_xtest_) throw InputError("KeyboardError", "the X server has no XTest extension");
  }

  // Reads the layout again (a new one may have been set since the last run). Scratch keycodes
  // that still carry their keysym stay ours and out of the layout's keys; those the keymap lost
  // (a layout set meanwhile replaces the whole map) are forgotten, and never put back, since
  // they may be keys of the new layout now.
  void refresh_layout() {
    layout_ = read_layout(display_);
    std::vector<Scratch> kept;
    for (const Scratch& s : scratch_) {
      const auto found = layout_.keys.find(s.sym);
      if (found == layout_.keys.end() || found->second.code != s.code) continue;
      layout_.keys.erase(found);
      kept.push_back(s);
    }
    scratch_ = std::move(kept);
    layout_read_ = true;
  }

  // The free keycodes that no scratch mapping holds, in order.
  std::vector<KeyCode> unused_free_codes() const {
    std::vector<KeyCode> out;
    for (const KeyCode code : layout_.free_codes) {
      if (std::none_of(scratch_.begin(), scratch_.end(), [code](const Scratch& s) { return s.code == code; })) {
        out.push_back(code);
      }
    }
    return out;
  }

  std::optional<KeyCode> layout_code(KeySym sym) {
    if (!layout_read_) refresh_layout();
    const auto found = layout_.keys.find(sym);
    if (found == layout_.keys.end()) return std::nullopt;
    return found->second.code;
  }

  // The key that types sym: the layout's own, or a scratch keycode mapped to it.
  Placement place(KeySym sym) {
    if (!in_run_ && pressed_.empty()) refresh_layout();
    if (const auto found = layout_.keys.find(sym); found != layout_.keys.end()) return found->second;
    return Placement{scratch_for(sym), false};
  }

  KeyCode scratch_for(KeySym sym) {
    for (Scratch& s : scratch_) {
      if (s.sym == sym) {
        s.used = Clock::now();
        return s.code;
      }
    }
    if (const std::vector<KeyCode> unused = unused_free_codes(); !unused.empty()) {
      const KeyCode code = unused.front();
      scratch_.push_back({code, sym, Clock::now()});
      map_keycode(code, sym);
      return code;
    }
    if (scratch_.empty()) throw InputError("KeyboardError", "no free keycode to type a character the layout lacks");
    // Every free keycode is taken: reuse the one unused longest, once receivers are done with it.
    Scratch* oldest = &scratch_.front();
    for (Scratch& s : scratch_) {
      if (s.used < oldest->used) oldest = &s;
    }
    XSync(display_, False);
    std::this_thread::sleep_until(oldest->used + SCRATCH_SETTLE);
    oldest->sym = sym;
    oldest->used = Clock::now();
    map_keycode(oldest->code, sym);
    return oldest->code;
  }

  // Maps scratch_[first..] to their keysyms, one request per run of neighbouring keycodes.
  void map_scratch_from(std::size_t first) {
    std::vector<const Scratch*> fresh;
    for (std::size_t i = first; i < scratch_.size(); ++i) fresh.push_back(&scratch_[i]);
    std::sort(fresh.begin(), fresh.end(), [](const Scratch* a, const Scratch* b) { return a->code < b->code; });
    for (std::size_t begin = 0; begin < fresh.size();) {
      std::size_t end = begin + 1;
      while (end < fresh.size() && fresh[end]->code == fresh[end - 1]->code + 1) ++end;
      std::vector<KeySym> syms;
      for (std::size_t i = begin; i < end; ++i) syms.insert(syms.end(), {fresh[i]->sym, fresh[i]->sym});
      XChangeKeyboardMapping(display_, fresh[begin]->code, 2, syms.data(), static_cast<int>(end - begin));
      begin = end;
    }
  }

  void map_keycode(KeyCode code, KeySym sym) {
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display_, code, sym == NoSymbol ? 1 : 2, syms, 1);
  }

  Clock::time_point latest_scratch_use() const {
    Clock::time_point latest{};
    for (const Scratch& s : scratch_) latest = std::max(latest, s.used);
    return latest;
  }

  void send(KeyCode code, bool down) { XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime); }

  std::mutex mutex_;  // the display and everything below, shared with the restorer thread
  std::condition_variable wake_;
  std::thread restorer_;
  bool stopping_ = false;
  std::optional<Clock::time_point> restore_at_;
  Display* display_ = nullptr;
  bool has_xtest_ = false;
  bool in_run_ = false;
  bool locks_cleared_ = false;
  unsigned saved_locks_ = 0;  // the modifiers that were locked before our keys went in
  bool layout_read_ = false;
  LayoutMap layout_;
  std::vector<Scratch> scratch_;
  std::unordered_map<Key, KeyCode> pressed_;
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard() { return std::make_unique<XTestKeyboard>(); }

}  // namespace quenderlin::input
