// The text of a stored config.json: the secret it holds, and whether that is usable as a key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "security/secret_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto secret = quenderlin::security::secret_from_text(std::string(reinterpret_cast<const char*>(data), size));
  if (secret) (void)quenderlin::security::is_hex_text(*secret);
  return 0;
}
