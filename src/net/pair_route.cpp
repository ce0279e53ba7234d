#include "net/pair_body.hpp"
#include "net/routes.hpp"
#include "security/pairing.hpp"
#include "security/seal.hpp"

namespace quenderlin::net {
namespace {

Answer refusal(int status, const char* message) { return plain_answer(status, base::Json{{"error", message}}); }

}  // namespace

// The key is looked at before the code, so a request without one costs no attempt; the code is
// used up before the key is tried, so a right code with an unusable key ends the code.
std::optional<Answer> pair_route(const ServerContext& ctx, const std::string& body, std::uint32_t peer) {
  const PairBody request = parse_pair_body(body);
  switch (request.kind) {
    case PairBody::Kind::bad_json:
      return refusal(400, "bad json");
    case PairBody::Kind::no_key:
      return refusal(400, "pairing upgrade required");
    case PairBody::Kind::unanswered:
      return std::nullopt;
    case PairBody::Kind::ok:
      break;
  }
  switch (ctx.pairing.try_code(request.code, peer)) {
    case security::CodeResult::no_pairing:
      return refusal(403, "no active pairing");
    case security::CodeResult::wrong:
      return refusal(403, "bad code");
    case security::CodeResult::right:
      break;
  }
  if (!request.eph_pub.is_string()) return refusal(400, "bad key exchange");
  security::SealedSecret sealed;
  try {
    sealed = security::seal_secret_for_phone(ctx.secret, request.code, request.eph_pub.get<std::string>());
  } catch (const security::BadKeyExchangeError&) {
    return refusal(400, "bad key exchange");
  }
  return plain_answer(200, base::Json{{"v", sealed.v},
                                      {"server_pub", sealed.server_pub},
                                      {"nonce", sealed.nonce},
                                      {"ct", sealed.ct},
                                      {"hostname", ctx.hostname}});
}

}  // namespace quenderlin::net
