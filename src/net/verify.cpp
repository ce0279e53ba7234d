/*
 * Authenticates incoming requests and signs the answers to them. verify hands back the timestamp
 * and nonce texts it accepted, and signed_answer puts them into the response signature, which ties
 * each answer to the request it belongs to. The keys, the clock and the nonce memory come from the
 * ServerContext.
 */
#include "net/verify.hpp"

#include "net/routes.hpp"
#include "security/constant_time.hpp"
#include "security/nonce_guard.hpp"
#include "security/transport.hpp"

namespace quenderlin::net {
namespace {

// Enough digits for any time a phone could send; longer numbers are far outside the window.
constexpr std::size_t MAX_TS_DIGITS = 18;

// A decimal integer with an optional sign; nothing for any other text or an absurd magnitude.
std::optional<std::int64_t> parse_timestamp(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Tested after the sign is gone, so a lone "-" is refused. At most 18 digits keep the value
  // below 10^18, so neither the loop nor the negation can overflow 64 bits.
  if (text.empty() || text.size() > MAX_TS_DIGITS) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::string request_signing_string(const std::string& method, const std::string& target, const std::string& ts,
                                   const std::string& nonce, const std::string& body) {
  return method + "\n" + target + "\n" + ts + "\n" + nonce + "\n" + body;
}

std::string response_signing_string(const std::string& ts, const std::string& nonce, const std::string& envelope) {
  // The leading "resp" line stands where a request string has its method.
  return "resp\n" + ts + "\n" + nonce + "\n" + envelope;
}

std::optional<Verified> verify(const ServerContext& ctx, const Request& req, const std::string& body) {
  Verified v{req.header("X-Ts"), req.header("X-Nonce")};
  const std::string sig = req.header("X-Sig");
  if (v.ts.empty() || v.nonce.empty() || sig.empty()) return std::nullopt;
  const auto ts = parse_timestamp(v.ts);
  if (!ts) return std::nullopt;
  const std::int64_t now = ctx.now_ms();
  // Subtracts the smaller from the larger: with now at 1000, both 700 and 1300 are 300 away.
  const std::int64_t distance = now > *ts ? now - *ts : *ts - now;
  if (distance > security::CLOCK_SKEW_MS) return std::nullopt;
  // Signs the header text as received, not the parsed number: "+5" and "5" parse alike but give
  // different signing strings.
  const std::string expected = ctx.keys.sign(request_signing_string(req.method, req.target, v.ts, v.nonce, body));
  if (!security::equal_in_constant_time(expected, sig)) return std::nullopt;
  // A true result has already stored the nonce, so a second call for the same request would refuse
  // it.
  if (!ctx.nonces.nonce_is_fresh(v.nonce, *ts, now)) return std::nullopt;
  return v;
}

Answer signed_answer(const ServerContext& ctx, int status, const base::Json& obj, const Verified& request) {
  std::string envelope = ctx.keys.encrypt(base::to_json(obj));
  std::string sig = ctx.keys.sign(response_signing_string(request.ts, request.nonce, envelope));
  return Answer{status, std::move(envelope), std::move(sig)};
}

Answer unauthorized() { return plain_answer(401, base::Json{{"error", "unauthorized"}}); }

}  // namespace quenderlin::net
