#include "security/algorithms.hpp"

#include <stdexcept>

namespace quenderlin::security {
namespace {

Algorithms fetch_all() {
  Algorithms a;
  a.sha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
  a.aes_256_gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  if (a.sha256 == nullptr || a.aes_256_gcm == nullptr) {
    EVP_MD_free(a.sha256);
    EVP_CIPHER_free(a.aes_256_gcm);
    throw std::runtime_error("OpenSSL lacks SHA-256 or AES-256-GCM");
  }
  return a;
}

}  // namespace

// Kept until the process ends: it ends with _Exit, and freeing them earlier would race the
// threads that still use them.
const Algorithms& algorithms() {
  static const Algorithms fetched = fetch_all();
  return fetched;
}

}  // namespace quenderlin::security
