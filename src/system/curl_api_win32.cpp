#include "system/curl_api.hpp"

namespace quenderlin::system {

// The Windows build links libcurl statically.
const CurlApi* curl_api() {
  static const CurlApi api{&curl_easy_init,    &curl_easy_cleanup, &curl_easy_setopt,
                           &curl_easy_perform, &curl_easy_getinfo, &curl_easy_strerror};
  return &api;
}

}  // namespace quenderlin::system
