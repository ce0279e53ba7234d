#pragma once

#include <optional>
#include <string>

#include "net/http_types.hpp"
#include "base/json_writer.hpp"
#include "net/server_context.hpp"

namespace quenderlin::net {

// The X-Ts and X-Nonce texts of an accepted request, exactly as received.
struct Verified {
  std::string ts;
  std::string nonce;
};

// The request signing string: method, target, X-Ts, X-Nonce and body joined by line feeds.
std::string request_signing_string(const std::string& method, const std::string& target, const std::string& ts,
                                   const std::string& nonce, const std::string& body);

// The response signing string: "resp", the request's X-Ts and X-Nonce, and the envelope text.
std::string response_signing_string(const std::string& ts, const std::string& nonce, const std::string& envelope);

// Checks cheapest first: the three headers present, X-Ts an integer within CLOCK_SKEW_MS of the
// server clock, the signature over the request signing string, and last the nonce's freshness, so
// only an authentic request leaves its nonce behind. Nothing when the request is refused.
std::optional<Verified> verify(const ServerContext& ctx, const Request& req, const std::string& body);

// The answer to a verified request: the envelope of obj's JSON text, signed over the response
// signing string of that request (send_signed).
Answer signed_answer(const ServerContext& ctx, int status, const base::Json& obj, const Verified& request);

// The one refusal of verify, the same for every reason.
Answer unauthorized();

}  // namespace quenderlin::net
