/*
 * Turns a set of characters into an XKB keymap in text form and tells which evdev code types what.
 * A text is first split into sets that fit one keymap; building then lays out the fixed keys
 * followed by one such set, on consecutive keycodes. The order of the fixed-key table ties
 * building and lookup together, since a key's code is derived from its index. One
 * character-to-keysym function decides both which characters the fixed keys cover and which symbol
 * a new keycode carries.
 */
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "input/typing_context.hpp"
#include "input/virtual_keymap.hpp"

namespace quenderlin::input {
namespace {

struct FixedKey {
  Key key;
  xkb_keysym_t sym;
};

// In keycode order from KEYMAP_FIRST_CODE.
constexpr std::array<FixedKey, 14> FIXED_KEYS{{
    {Key::enter, XKB_KEY_Return},
    {Key::backspace, XKB_KEY_BackSpace},
    {Key::tab, XKB_KEY_Tab},
    {Key::escape, XKB_KEY_Escape},
    {Key::del, XKB_KEY_Delete},
    {Key::up, XKB_KEY_Up},
    {Key::down, XKB_KEY_Down},
    {Key::left, XKB_KEY_Left},
    {Key::right, XKB_KEY_Right},
    {Key::home, XKB_KEY_Home},
    {Key::end, XKB_KEY_End},
    {Key::control, XKB_KEY_Control_L},
    {Key::command, XKB_KEY_Super_L},
    {Key::v, XKB_KEY_v},
}};

// The keymap text uses XKB keycodes, which are evdev codes plus 8; the codes handed to callers
// have the 8 taken off.
constexpr std::uint32_t EVDEV_OFFSET = 8;

xkb_keysym_t keysym_of_char(char32_t c) {
  if (c == U'\n' || c == U'\r') return XKB_KEY_Return;
  if (c == 0) return XKB_KEY_NoSymbol;  // xkbcommon would give it the keysym U0000
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

std::string key_name(std::uint32_t code) {
  // Three digits are enough because keycodes end at 255: code 9 becomes "I009".
  char name[8];
  std::snprintf(name, sizeof name, "I%03u", code);  // X11 key names hold at most four characters
  return name;
}

std::string keysym_name(xkb_keysym_t sym) {
  char name[64];
  if (xkb_keysym_get_name(sym, name, sizeof name) < 0) std::snprintf(name, sizeof name, "0x%08x", sym);
  return name;
}

struct ContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

}  // namespace

// The 14 fixed keys take codes 9 to 22 and 255 is kept for padding, so 255 - 9 - 14 = 232
// characters fit, on codes 23 to 254.
std::size_t keymap_capacity() { return KEYMAP_LAST_CODE - KEYMAP_FIRST_CODE - FIXED_KEYS.size(); }

std::optional<Key> fixed_key_for(char32_t c) {
  const xkb_keysym_t sym = keysym_of_char(c);
  for (const FixedKey& fixed : FIXED_KEYS) {
    // Comparing keysyms instead of characters lets LF and CR both find the Return key.
    if (fixed.sym == sym) return fixed.key;
  }
  return std::nullopt;
}

std::uint32_t VirtualKeymap::code_of(Key key) const {
  for (std::size_t i = 0; i < FIXED_KEYS.size(); ++i) {
    // The index is the distance from the first code: enter gives 9 + 0 - 8 = 1, and v gives 9 + 13
    // - 8 = 14.
    if (FIXED_KEYS[i].key == key) return KEYMAP_FIRST_CODE + static_cast<std::uint32_t>(i) - EVDEV_OFFSET;
  }
  throw InputError("KeyboardError", "a key with no place in the keymap");
}

std::vector<std::u32string> keymap_groups(std::u32string_view text, std::size_t capacity) {
  std::vector<std::u32string> groups;
  std::unordered_set<char32_t> seen;
  for (const char32_t c : text) {
    // The set of seen characters spans the groups, so no character appears in two of them. With a
    // capacity of 2, "vabac" gives "ab" and "c".
    if (keysym_of_char(c) == XKB_KEY_NoSymbol || fixed_key_for(c) || !seen.insert(c).second) continue;
    if (groups.empty() || groups.back().size() >= capacity) groups.emplace_back();
    groups.back().push_back(c);
  }
  return groups;
}

VirtualKeymap make_virtual_keymap(std::u32string_view chars) {
  if (chars.size() > keymap_capacity()) throw InputError("KeyboardError", "too many characters for one keymap");
  VirtualKeymap map;
  std::string codes, symbols;
  std::uint32_t code = KEYMAP_FIRST_CODE;
  // Gives the next free keycode one symbol and returns that code, moving the counter on for the
  // next call.
  auto add = [&](xkb_keysym_t sym) {
    const std::string name = key_name(code);
    codes += "  <" + name + "> = " + std::to_string(code) + ";\n";
    symbols += "  key <" + name + "> { [ " + keysym_name(sym) + " ] };\n";
    return code++;
  };
  std::uint32_t control = 0, super = 0;
  for (const FixedKey& fixed : FIXED_KEYS) {
    const std::uint32_t at = add(fixed.sym);
    if (fixed.key == Key::control) control = at;
    if (fixed.key == Key::command) super = at;
  }
  // The first character lands on XKB code 23, stored as evdev code 15. A repeated character would
  // use up a keycode while the map kept its first one; keymap_groups hands out distinct
  // characters.
  for (const char32_t c : chars) map.chars.emplace(c, add(keysym_of_char(c)) - EVDEV_OFFSET);
  // Declared as a keycode but given no symbol. It follows the last character, so a keymap with no
  // characters ends at 23 and one with 232 ends at 255.
  const std::uint32_t padding = code;
  codes += "  <" + key_name(padding) + "> = " + std::to_string(padding) + ";\n";
  symbols += "  modifier_map Control { <" + key_name(control) + "> };\n";
  symbols += "  modifier_map Mod4 { <" + key_name(super) + "> };\n";
  map.text =
      "xkb_keymap {\n"
      "xkb_keycodes \"quenderlin\" {\n  minimum = 8;\n  maximum = " +
      std::to_string(padding) + ";\n" + codes +
      "};\n"
      "xkb_types \"quenderlin\" { include \"complete\" };\n"
      "xkb_compatibility \"quenderlin\" { include \"complete\" };\n"
      "xkb_symbols \"quenderlin\" {\n" +
      symbols + "};\n};\n";

  const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) throw InputError("KeyboardError", "no XKB context");
  std::unique_ptr<xkb_keymap, KeymapFree> compiled(xkb_keymap_new_from_string(
      context.get(), map.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!compiled) throw InputError("KeyboardError", "the keymap does not compile");
  const xkb_mod_index_t ctrl = xkb_keymap_mod_get_index(compiled.get(), XKB_MOD_NAME_CTRL);
  if (ctrl == XKB_MOD_INVALID) throw InputError("KeyboardError", "the keymap has no Control modifier");
  // The index is a bit position: Control at index 2 gives the mask 4.
  map.control_mask = 1u << ctrl;
  return map;
}

}  // namespace quenderlin::input
