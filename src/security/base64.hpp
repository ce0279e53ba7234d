#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenderlin::security {

// Standard alphabet with "=" padding and no line breaks.
std::string encode_base64(const std::vector<std::uint8_t>& bytes);

// The lenient reading that envelopes get: characters outside the alphabet (and "=" signs that do
// not end a group) are skipped; decoding stops where padding completes a group of four; a text
// that ends inside a group fails. The low bits of a final partial group are not examined.
std::optional<std::vector<std::uint8_t>> decode_base64_lenient(std::string_view text);

}  // namespace quenderlin::security
