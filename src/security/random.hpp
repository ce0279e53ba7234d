#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenderlin::security {

// Bytes from the operating system's secure random source (OpenSSL RAND_bytes). Throws on failure.
std::vector<std::uint8_t> random_bytes(std::size_t count);

// A whole number drawn uniformly from 0 to bound - 1, without modulo bias.
std::uint32_t random_below(std::uint32_t bound);

// Lower-case hexadecimal text of the bytes.
std::string to_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace quenderlin::security
