/*
 * Performs one blocking GET through the libcurl table and streams the body to the caller's sink.
 * Callbacks share a Transfer record on the stack of http_get: they note when data last arrived and
 * why they aborted. After the transfer that record is consulted before curl's own result, and each
 * failure leaves as an HttpError. The text variant is a sink that collects pieces up to a size
 * limit.
 */
#include "system/http_get.hpp"

#include "system/curl_api.hpp"

#include <memory>

namespace quenderlin::system {
namespace {

// Has type long because easy_setopt is variadic and reads a long for this option; an int could be
// misread.
constexpr long MAX_REDIRECTS = 10;

// Carries the table because cleanup is reachable only through it. unique_ptr skips the deleter for
// a null handle, so a failed easy_init needs no special case.
struct EasyDeleter {
  const CurlApi* api;
  void operator()(CURL* curl) const { api->easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

using Clock = std::chrono::steady_clock;

struct Transfer {
  const BodySink* sink;
  Clock::duration read_timeout;
  // Starts at construction, just before the transfer, so the wait for the first header counts
  // towards the read time-out.
  Clock::time_point last_received = Clock::now();
  bool refused = false;
  bool stalled = false;
};

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
  // Header lines count as received data, including those of redirect answers. Returning the full
  // size tells libcurl to go on.
  static_cast<Transfer*>(user)->last_received = Clock::now();
  return size * count;
}

// Called about once a second while the transfer runs: ends it when nothing arrived for the
// read time-out, whether the head or the body was awaited.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.stalled = Clock::now() - transfer.last_received > transfer.read_timeout;
  // A nonzero value makes libcurl abort; the stalled flag lets http_get tell this from other
  // failures.
  return transfer.stalled ? 1 : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer.last_received = Clock::now();
  // CURLOPT_FAILONERROR stops answers of 400 and above before their body; other non-2xx
  // statuses are refused after the transfer.
  if (!(*transfer.sink)(std::string_view(data, bytes))) {
    transfer.refused = true;
    // Returning fewer bytes than were offered makes libcurl stop with a write error.
    return 0;
  }
  return bytes;
}

// Stores the address of transfer in the handle, so the record must stay in place until
// easy_perform returns.
void configure(const CurlApi& curl_lib, CURL* curl, const std::string& url, const HttpLimits& limits,
               Transfer& transfer) {
  curl_lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_lib.easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  // Keeps libcurl from using signals for time-outs, which is unsuitable in a process with several
  // threads.
  curl_lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_lib.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  curl_lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Progress reports are off by default; without this on_progress would not run and a silent
  // server could hold the transfer open.
  curl_lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

void http_get(const std::string& url, const HttpLimits& limits, const BodySink& sink) {
  if (url.empty()) throw HttpError("no address");
  const CurlApi* api = curl_api();
  if (api == nullptr) throw HttpError("the HTTP client library (libcurl) is not installed");
  const Easy curl(api->easy_init(), EasyDeleter{api});
  if (!curl) throw HttpError("the HTTP client could not be set up");
  Transfer transfer{&sink, limits.read_timeout};
  configure(*api, curl.get(), url, limits, transfer);
  const CURLcode result = api->easy_perform(curl.get());
  // The callbacks' flags come first, because curl's result would only say that writing failed or a
  // callback aborted.
  if (transfer.refused) throw HttpError("the answer was refused");
  if (transfer.stalled) {
    throw HttpError("no data for " + std::to_string(limits.read_timeout.count()) + " seconds");
  }
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    api->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    throw HttpError("HTTP status " + std::to_string(status));
  }
  if (result != CURLE_OK) throw HttpError(api->easy_strerror(result));
  long status = 0;
  api->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Catches what FAILONERROR lets through, such as a 304. The sink may already have received that
  // answer's body, so a caller must discard what it collected when this throws.
  if (status < 200 || status > 299) throw HttpError("HTTP status " + std::to_string(status));
}

std::string http_get_text(const std::string& url, const HttpLimits& limits, std::size_t max_bytes) {
  std::string body;
  http_get(url, limits, [&](std::string_view piece) {
    // The body never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 10 and 7
    // bytes held, a piece of 3 fits and one of 4 is refused.
    if (piece.size() > max_bytes - body.size()) return false;
    body.append(piece);
    return true;
  });
  return body;
}

}  // namespace quenderlin::system
