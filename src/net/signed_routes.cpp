/*
 * Serves the signed status and the signed commands. Both routes verify the request before anything
 * else, and what verify() returns goes into every signed answer. A command is then decrypted,
 * parsed and passed to the injector, in that order, so an unverified body is never decrypted and
 * cannot cause input.
 */
#include "input/injector.hpp"
#include "net/command_body.hpp"
#include "net/routes.hpp"
#include "net/verify.hpp"
#include "security/transport.hpp"

namespace quenderlin::net {
namespace {

// The plaintext of the body; the empty body is the empty text.
std::optional<std::string> open_body(const ServerContext& ctx, const std::string& body) {
  // An empty body skips decryption, so an empty optional means only a bad envelope; other
  // exceptions pass through to the caller.
  if (body.empty()) return std::string{};
  try {
    return ctx.keys.decrypt(body);
  } catch (const security::BadEnvelopeError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Answer> status_route(const ServerContext& ctx, const Request& req) {
  const auto verified = verify(ctx, req, "");
  if (!verified) return unauthorized();
  const base::Json status{
      {"status", "ok"}, {"hostname", ctx.hostname}, {"active_window", ctx.injector.active_window_title()}};
  return signed_answer(ctx, 200, status, *verified);
}

std::optional<Answer> command_route(const ServerContext& ctx, const Request& req, const std::string& body) {
  const auto verified = verify(ctx, req, body);
  if (!verified) return unauthorized();
  const auto plaintext = open_body(ctx, body);
  if (!plaintext) return signed_answer(ctx, 400, base::Json{{"error", "bad ciphertext"}}, *verified);
  const Command command = parse_command(*plaintext);
  switch (command.kind) {
    case Command::Kind::bad_json:
      return signed_answer(ctx, 400, base::Json{{"error", "bad json"}}, *verified);
    case Command::Kind::unanswered:
      return std::nullopt;
    case Command::Kind::nothing:
      return signed_answer(ctx, 400, base::Json{{"error", "no text or key"}}, *verified);
    case Command::Kind::key: {
      // The result decides both the status text and the code: a key that is not pressed gives
      // "error" with 400, and the key is echoed either way.
      const bool pressed = ctx.injector.send_key(command.value);
      const base::Json answer{{"status", pressed ? "ok" : "error"}, {"key", command.value}};
      return signed_answer(ctx, pressed ? 200 : 400, answer, *verified);
    }
    case Command::Kind::text:
      // The answer is made only after type_text() returns; if it throws, no answer is made.
      ctx.injector.type_text(command.value);
      return signed_answer(ctx, 200, base::Json{{"status", "ok"}}, *verified);
  }
  return std::nullopt;
}

}  // namespace quenderlin::net
