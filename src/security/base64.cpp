/*
 * Converts between bytes and Base64 text by regrouping 24 bits as four 6-bit values. Encoding
 * takes whole groups of three bytes and then the rest, while decoding goes character by character
 * and carries the leftover bits along.
 */
#include "security/base64.hpp"

namespace quenderlin::security {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  // Rounds up to whole groups, so 4 bytes give 8 characters. Filling with "=" first leaves the
  // padding in place wherever the last group writes nothing.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, at += 4) {
    // The bytes 77, 97, 110 ("Man") split into 19, 22, 5, 46, which is "TWFu".
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    at[0] = ALPHABET[v >> 18];
    at[1] = ALPHABET[(v >> 12) & 63];
    at[2] = ALPHABET[(v >> 6) & 63];
    at[3] = ALPHABET[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {  // the last group, "=" where bytes are missing
    // Missing bytes count as zero bits: the single byte 77 gives 19 and 16, hence "TQ==".
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    at[0] = ALPHABET[v >> 18];
    at[1] = ALPHABET[(v >> 12) & 63];
    if (rest == 2) at[2] = ALPHABET[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_base64_lenient(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  int quad_pos = 0;  // alphabet characters in the current group of four
  int pads = 0;      // "=" signs since the latest alphabet character, counted once two are in
  std::uint32_t left = 0;
  for (const char c : text) {
    if (c == '=') {
      // After two characters the second "=" completes the group, after three the first one does.
      if (quad_pos >= 2 && quad_pos + ++pads >= 4) return out;
      continue;
    }
    const int v = sextet(c);
    if (v < 0) continue;
    pads = 0;
    switch (quad_pos) {
      case 0:
        left = static_cast<std::uint32_t>(v);
        break;
      case 1:
        // left holds the bits not yet written. For "TQ", 19 and 16 give 76 | 1 = 77, and the low
        // four bits stay for the next character.
        out.push_back(static_cast<std::uint8_t>((left << 2) | (v >> 4))), left = v & 0x0F;
        break;
      case 2:
        out.push_back(static_cast<std::uint8_t>((left << 4) | (v >> 2))), left = v & 0x03;
        break;
      case 3:
        out.push_back(static_cast<std::uint8_t>((left << 6) | v)), left = 0;
        break;
    }
    quad_pos = (quad_pos + 1) % 4;
  }
  if (quad_pos != 0) return std::nullopt;
  return out;
}

}  // namespace quenderlin::security
