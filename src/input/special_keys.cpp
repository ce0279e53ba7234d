#include "input/special_keys.hpp"

#include "base/utf8.hpp"
#include "input/held_key.hpp"

namespace quenderlin::input {
namespace {

// The upper case of a code point, as far as it matters here: every character whose upper case
// is made of ASCII letters only. Anything else cannot be part of a key name.
std::optional<std::string_view> ascii_upper(std::uint32_t c) {
  static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  switch (c) {
    case 0x0131:
      return "I";  // dotless i
    case 0x017F:
      return "S";  // long s
    case 0xFB00:
      return "FF";  // the Latin ligatures
    case 0xFB01:
      return "FI";
    case 0xFB02:
      return "FL";
    case 0xFB03:
      return "FFI";
    case 0xFB04:
      return "FFL";
    case 0xFB05:
      return "ST";
    case 0xFB06:
      return "ST";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Key> find_special_key(const std::string& name) {
  std::string upper;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto part = ascii_upper(base::next_code_point(name, pos));
    if (!part) return std::nullopt;
    upper += *part;
  }
  for (const auto& [key_name, key] : SPECIAL_KEYS) {
    if (key_name == upper) return key;
  }
  return std::nullopt;
}

bool send_key(const std::string& name, Keyboard& keyboard) {
  const std::optional<Key> key = find_special_key(name);
  if (!key) return false;
  HeldKey held(keyboard, *key);
  held.release();
  return true;
}

}  // namespace quenderlin::input
