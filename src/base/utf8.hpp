#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenderlin::base {

inline constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point at text[pos] and advances pos. An ill-formed sequence yields U+FFFD and
// advances past its maximal well-formed prefix (at least one byte), as Unicode recommends.
std::uint32_t next_code_point(std::string_view text, std::size_t& pos, bool* valid = nullptr);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

void append_utf8(std::string& out, std::uint32_t code_point);

// Each byte taken as an ISO-8859-1 character, written as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace quenderlin::base
