#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quenderlin::security {

inline constexpr std::size_t GCM_NONCE_BYTES = 12;
inline constexpr std::size_t GCM_TAG_BYTES = 16;

using Bytes = std::vector<std::uint8_t>;

// AES-256-GCM with a 12-byte nonce: the ciphertext followed by the 16-byte tag.
Bytes aes_gcm_seal(const Bytes& key, const Bytes& nonce, std::string_view plaintext, const Bytes& aad = {});

// The plaintext of ciphertext-and-tag, or nothing when it does not authenticate.
std::optional<Bytes> aes_gcm_open(const Bytes& key, const Bytes& nonce, const std::uint8_t* sealed,
                                  std::size_t sealed_len, const Bytes& aad = {});

}  // namespace quenderlin::security
