/*
 * Loads the shared libcurl at run time and fills a table of function pointers from it, on the
 * first request for the table. Callers get either a complete table or nullptr.
 */
#include <dlfcn.h>

#include "system/curl_api.hpp"

namespace quenderlin::system {
namespace {

template <typename Function>
bool bind(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}

CurlApi* load_curl() {
  // The handle is not closed, since the pointers in the table lead into the mapped library.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);  // kept for the process
  if (library == nullptr) return nullptr;
  static CurlApi api{};
  // The chain stops at the first missing symbol, and a partly filled table is not handed out.
  const bool complete =
      bind(library, "curl_easy_init", api.easy_init) && bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
      bind(library, "curl_easy_setopt", api.easy_setopt) && bind(library, "curl_easy_perform", api.easy_perform) &&
      bind(library, "curl_easy_getinfo", api.easy_getinfo) && bind(library, "curl_easy_strerror", api.easy_strerror);
  return complete ? &api : nullptr;
}

}  // namespace

const CurlApi* curl_api() {
  // Initialization of a local static is thread-safe, and a failed load is remembered too: later
  // calls get nullptr without another try.
  static const CurlApi* const api = load_curl();  // loaded once, on the first transfer
  return api;
}

}  // namespace quenderlin::system
