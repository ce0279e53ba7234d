/*
 * Provides what the route tests share: a ServerContext wired to fakes that record what they are
 * asked to do, and helpers that play the phone. A test builds a request with signed_request,
 * passes it with the context to a route, opens the answer with open_signed, and then looks at the
 * fakes and guards in the Fixture. Time stands at NOW_MS until a test changes it through the now
 * pointer.
 */
#pragma once

// A server context over recording fakes, and a phone-side signer, for calling routes directly.
#include <memory>
#include <string>
#include <vector>

#include "input/injector.hpp"
#include "net/routes.hpp"
#include "net/verify.hpp"
#include "security/nonce_guard.hpp"
#include "security/pairing.hpp"
#include "security/transport.hpp"

namespace quenderlin::net::testing {

inline const std::string SECRET = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
inline constexpr std::int64_t NOW_MS = 1'700'000'000'000;

class RecordingInjector : public input::Injector {
 public:
  std::vector<std::string> typed, keys;
  bool throw_on_type = false;
  void type_text(const std::string& text) override {
    // Throws before recording, so a failed phrase leaves typed unchanged.
    if (throw_on_type) throw std::runtime_error("typing failed");
    typed.push_back(text);
  }
  bool send_key(const std::string& name) override {
    // The name is recorded even when it is unknown; the result decides between an ok and an error
    // answer in the command route.
    keys.push_back(name);
    return name == "enter" || name == "Enter" || name == "TAB";
  }
  std::string active_window_title() override { return "Editor \xE2\x80\x94 notes"; }
};

class RecordingDesktop : public PairWindowOpener {
 public:
  std::vector<std::string> opened;
  std::vector<PairWindowOrigin> origins;
  void open_pair_window(const std::string& tab, PairWindowOrigin origin) override {
    opened.push_back(tab);
    origins.push_back(origin);
  }
};

struct Fixture {
  security::Pairing pairing;
  security::NonceGuard nonces;
  RecordingInjector injector;
  RecordingDesktop desktop;
  RequestPairGate gate;
  // Declared before ctx because members are built in order and the clock below copies this
  // pointer.
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(NOW_MS);
  ServerContext ctx{SECRET,
                    security::derive_transport_key(SECRET),
                    "h\xC3\xB8st",
                    pairing,
                    nonces,
                    injector,
                    desktop,
                    gate,
                    [now = now] { return *now; }};

  // The body goes into the signature but not into the Request, so the same body must be handed to
  // the route separately. X-Ts carries the very text that was signed.
  Request signed_request(const std::string& method, const std::string& target, const std::string& body,
                         const std::string& nonce, std::int64_t ts = NOW_MS) const {
    const std::string ts_text = std::to_string(ts);
    return Request{method,
                   target,
                   {{"X-Ts", ts_text},
                    {"X-Nonce", nonce},
                    {"X-Sig", security::sign(SECRET, request_signing_string(method, target, ts_text, nonce, body))}}};
  }
  std::string envelope(const std::string& plaintext) const {
    return security::encrypt_payload(ctx.transport_key, plaintext);
  }
  // The JSON text of a signed answer after checking its signature over the request's ts and nonce.
  std::string open_signed(const Answer& a, const Request& req) const {
    const std::string want =
        security::sign(SECRET, response_signing_string(req.header("X-Ts"), req.header("X-Nonce"), a.body));
    // Returns a marker instead of throwing, so a bad signature shows up as a failed comparison.
    if (!a.x_sig || *a.x_sig != want) return "<bad signature>";
    return security::decrypt_payload(ctx.transport_key, a.body);
  }
};

}  // namespace quenderlin::net::testing
