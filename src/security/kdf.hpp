#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quenderlin::security {

// HKDF (RFC 5869) with SHA-256: extract with salt, expand with info to `length` bytes.
std::vector<std::uint8_t> hkdf_sha256(const std::vector<std::uint8_t>& ikm, std::string_view salt,
                                      std::string_view info, std::size_t length);

}  // namespace quenderlin::security
