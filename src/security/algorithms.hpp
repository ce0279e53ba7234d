#pragma once

#include <openssl/evp.h>

namespace quenderlin::security {

// The algorithms of the request path, fetched from OpenSSL's providers once for the life of the
// process. Looking an algorithm up by name (which EVP_sha256() and friends do on every use) costs
// more than hashing a short message; these handles are immutable and shared by every thread.
struct Algorithms {
  EVP_MD* sha256 = nullptr;
  EVP_CIPHER* aes_256_gcm = nullptr;
};

// Throws std::runtime_error when an algorithm is unavailable (the first call fetches them).
const Algorithms& algorithms();

}  // namespace quenderlin::security
