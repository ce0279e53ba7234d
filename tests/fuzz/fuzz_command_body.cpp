// The plaintext of a signed command, through the reader and the whole route with a fake injector.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/injector.hpp"
#include "net/command_body.hpp"
#include "net/routes.hpp"
#include "net/verify.hpp"
#include "base/utf8.hpp"
#include "security/nonce_guard.hpp"
#include "security/pairing.hpp"
#include "security/transport.hpp"

namespace {

using namespace quenderlin;

// Knows only the key "enter", so a command can meet both a key that is accepted and one that is
// refused, without any real input being sent.
struct NullInjector : input::Injector {
  void type_text(const std::string&) override {}
  bool send_key(const std::string& name) override { return name == "enter"; }
  std::string active_window_title() override { return {}; }
};
struct NullDesktop : net::PairWindowOpener {
  void open_pair_window(const std::string&, net::PairWindowOrigin) override {}
};

const std::string SECRET = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static security::Pairing pairing;
  static NullInjector injector;
  static NullDesktop desktop;
  static net::RequestPairGate gate;
  // New for each input, unlike the statics above: the requests all carry the nonce "n", and a
  // guard that remembered it would refuse every one after the first as a replay.
  security::NonceGuard nonces;
  const net::ServerContext ctx{
      SECRET, security::derive_transport_key(SECRET),        "host", pairing, nonces, injector, desktop,
      gate,   [] { return std::int64_t{1'700'000'000'000}; }};
  const std::string plaintext = base::replace_invalid_utf8(std::string(reinterpret_cast<const char*>(data), size));
  (void)net::parse_command(plaintext);
  // Encrypts and signs the input with the right keys, so that the fuzzer's bytes get past those
  // checks to the command itself.
  const std::string body = security::encrypt_payload(ctx.transport_key, plaintext);
  // Equal to the context's fixed clock in milliseconds, so the request's age is zero.
  const std::string ts = "1700000000000";
  const net::Request req{"POST",
                         "/",
                         {{"X-Ts", ts},
                          {"X-Nonce", "n"},
                          {"X-Sig", security::sign(SECRET, net::request_signing_string("POST", "/", ts, "n", body))}}};
  (void)net::command_route(ctx, req, body);
  return 0;
}
