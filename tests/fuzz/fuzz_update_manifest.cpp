// The update manifest as the download gives it: read against the running version. A body that
// cannot be read at all is refused with ManifestError; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/product.hpp"
#include "system/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)quenderlin::system::read_manifest(std::string_view(reinterpret_cast<const char*>(data), size),
                                            quenderlin::base::VERSION);
  } catch (const quenderlin::system::ManifestError&) {
  }
  return 0;
}
