// Transport envelopes: every input either opens or fails with the one envelope error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "security/transport.hpp"

namespace {
const std::vector<std::uint8_t>& key() {
  static const auto k =
      quenderlin::security::derive_transport_key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  return k;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string blob(reinterpret_cast<const char*>(data), size);
  try {
    (void)quenderlin::security::decrypt_payload(key(), blob);
  } catch (const quenderlin::security::BadEnvelopeError&) {
  }
  // What we seal always opens again.
  if (quenderlin::security::decrypt_payload(key(), quenderlin::security::encrypt_payload(key(), "")) != "")
    std::abort();
  return 0;
}
