/*
 * Decodes, checks and encodes UTF-8 around one strict decoder, next_code_point. Validation and
 * replacement both loop over it and rely on it to advance at least one byte per call, so they end
 * on whatever bytes they get. Encoding goes through append_utf8.
 */
#include "base/utf8.hpp"

#include <algorithm>

namespace quenderlin::base {
namespace {

// Bounds of the second byte for each lead byte (Unicode table 3-7); others are 80..BF.
bool second_byte_ok(unsigned char lead, unsigned char b) {
  // The narrowed ranges keep out overlong forms (after E0 and F0), the surrogates D800 to DFFF
  // (after ED) and values above U+10FFFF (after F4).
  switch (lead) {
    case 0xE0:
      return b >= 0xA0 && b <= 0xBF;
    case 0xED:
      return b >= 0x80 && b <= 0x9F;
    case 0xF0:
      return b >= 0x90 && b <= 0xBF;
    case 0xF4:
      return b >= 0x80 && b <= 0x8F;
    default:
      return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

// pos must be below text.size(), since the lead byte is read without a check.
std::uint32_t next_code_point(std::string_view text, std::size_t& pos, bool* valid) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(pos);
  if (valid) *valid = true;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  std::uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    // A lone continuation byte, C0 and C1 (which could only start overlong forms) and F5 upwards
    // cannot begin a sequence, so one byte is consumed.
    ++pos;
    if (valid) *valid = false;
    return REPLACEMENT_CHARACTER;
  }
  std::size_t k = pos + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    const bool ok = k < text.size() && (n == 0 ? second_byte_ok(lead, at(k)) : (at(k) & 0xC0) == 0x80);
    if (!ok) {
      // The offending byte is left for the next call: E2 82 41 gives U+FFFD and then "A".
      pos = k;
      if (valid) *valid = false;
      return REPLACEMENT_CHARACTER;
    }
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    cp = (cp << 6) | (at(k) & 0x3F);
  }
  pos = k;
  return cp;
}

// Picks the shortest form, so U+00E9 becomes C3 A9. The value is not checked: a surrogate or a
// number above U+10FFFF would give ill-formed output.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string replace_invalid_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // U+FFFD takes three bytes and may replace a single one, so the text can outgrow its input; the
  // string then grows by itself.
  out.reserve(bytes.size() + 16);
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_code_point(bytes, pos));
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    bool valid = true;
    next_code_point(bytes, pos, &valid);
    if (!valid) return false;
  }
  return true;
}

std::string latin1_to_utf8(std::string_view bytes) {
  // Header values are ASCII but for rare exceptions, and ASCII is its own UTF-8.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace quenderlin::base
