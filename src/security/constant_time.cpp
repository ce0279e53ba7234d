/*
 * Tests the sizes first, because CRYPTO_memcmp reads the same count from both texts.
 */
#include "security/constant_time.hpp"

#include <openssl/crypto.h>

namespace quenderlin::security {

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quenderlin::security
