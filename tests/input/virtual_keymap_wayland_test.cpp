/*
 * Compiles the generated keymap text with libxkbcommon and reads it back as a receiving client
 * would. The first test compares the keycodes that the map reports with the keysyms the compiled
 * text really has there, and the Control mask with the state after a key press. The second covers
 * the step before: long text is split into groups of new characters, each small enough for one
 * keymap.
 */
#include "input/virtual_keymap.hpp"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace quenderlin::input {
namespace {

struct Compiled {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                     xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, xkb_keymap_unref};

  explicit Compiled(const std::string& text) {
    // Text that does not compile gives a null keymap, so a test must check it before asking for
    // symbols.
    keymap.reset(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
  }

  // The one keysym at evdev code `code`, as a receiving client reads it.
  xkb_keysym_t sym_at(std::uint32_t code) const {
    const xkb_keysym_t* syms = nullptr;
    // XKB keycodes are evdev codes plus 8. Only the first layout and the lowest level are read, so
    // each character has to be there without a modifier; "V" needs its own keycode apart from "v".
    const int n = xkb_keymap_key_get_syms_by_level(keymap.get(), code + 8, 0, 0, &syms);
    return n == 1 ? syms[0] : XKB_KEY_NoSymbol;
  }
};

TEST(VirtualKeymap, EveryCharacterAndNamedKeyHasItsKeysymAndTheLastKeycodeStaysFree) {
  const std::u32string chars = U"Grüße漢字😀éV@";
  const VirtualKeymap map = make_virtual_keymap(chars);
  const Compiled compiled(map.text);
  ASSERT_TRUE(compiled.keymap);
  for (const char32_t c : chars) {
    ASSERT_TRUE(map.holds(c));
    EXPECT_EQ(xkb_keysym_to_utf32(compiled.sym_at(map.chars.at(c))), static_cast<std::uint32_t>(c));
  }
  const std::pair<Key, xkb_keysym_t> named[] = {{Key::enter, XKB_KEY_Return},      {Key::backspace, XKB_KEY_BackSpace},
                                                {Key::del, XKB_KEY_Delete},        {Key::left, XKB_KEY_Left},
                                                {Key::control, XKB_KEY_Control_L}, {Key::v, XKB_KEY_v}};
  for (const auto& [key, sym] : named) EXPECT_EQ(compiled.sym_at(map.code_of(key)), sym);

  // Above the highest character one more keycode, with nothing on it.
  std::uint32_t highest = 0;
  for (const auto& [c, code] : map.chars) highest = std::max(highest, code);
  // The compiled maximum counts in XKB codes: 8 for the offset and 1 for the free keycode above
  // the highest character.
  EXPECT_EQ(xkb_keymap_max_keycode(compiled.keymap.get()), highest + 8 + 1);
  EXPECT_EQ(compiled.sym_at(highest + 1), XKB_KEY_NoSymbol);

  // Pressing the Control key sets exactly the mask the keyboard sends with it.
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(compiled.keymap.get()), xkb_state_unref);
  // The state starts with nothing pressed, so the mask read next comes from this key alone.
  xkb_state_update_key(state.get(), map.code_of(Key::control) + 8, XKB_KEY_DOWN);
  EXPECT_EQ(xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED), map.control_mask);
}

TEST(VirtualKeymap, GroupsHoldEachNewCharacterOnceAndFitOneKeymap) {
  // Line breaks, TAB, "v" and NUL need no keycode of their own; repeats count once.
  EXPECT_EQ(keymap_groups(std::u32string_view(U"vav\n\r\tb\0a", 9), 10), std::vector<std::u32string>{U"ab"});
  EXPECT_EQ(keymap_groups(U"abcab", 2), (std::vector<std::u32string>{U"ab", U"c"}));

  std::u32string cjk;
  for (char32_t c = 0x4E00; c < 0x4E00 + 600; ++c) cjk.push_back(c);
  // The 600 characters are passed twice, and the repeats must not add a group. Three groups can
  // hold them only if a keymap takes at least 200.
  const auto groups = keymap_groups(cjk + cjk);
  ASSERT_EQ(groups.size(), 3u);
  std::u32string joined;
  for (const auto& group : groups) {
    EXPECT_LE(group.size(), keymap_capacity());
    EXPECT_NO_THROW(make_virtual_keymap(group));
    joined += group;
  }
  // Joined in order, the groups give back the text once: nothing lost, doubled or moved.
  EXPECT_EQ(joined, cjk);
  // All 600 at once exceed one keymap, and that is an error, not a map with characters missing.
  EXPECT_THROW(make_virtual_keymap(cjk), std::exception);
}

}  // namespace
}  // namespace quenderlin::input
