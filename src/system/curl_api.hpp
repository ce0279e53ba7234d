#pragma once

#include <curl/curl.h>

namespace quenderlin::system {

// The few libcurl calls the program makes. Where the system has a shared libcurl it is loaded
// on the first transfer, so that a process that never checks for an update never maps it (nor
// the TLS and directory libraries it pulls in); a build with a static libcurl binds it directly.
struct CurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
};

// The calls, or nullptr when the library cannot be loaded.
const CurlApi* curl_api();

}  // namespace quenderlin::system
