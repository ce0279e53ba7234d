// POST /pair bodies against an open code: parsing, the code check and the sealing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/injector.hpp"
#include "net/pair_body.hpp"
#include "net/routes.hpp"
#include "base/utf8.hpp"
#include "security/nonce_guard.hpp"
#include "security/pairing.hpp"
#include "security/transport.hpp"

namespace {

using namespace quenderlin;

struct NullInjector : input::Injector {
  void type_text(const std::string&) override {}
  bool send_key(const std::string&) override { return false; }
  std::string active_window_title() override { return {}; }
};
struct NullDesktop : net::PairWindowOpener {
  void open_pair_window(const std::string&, net::PairWindowOrigin) override {}
};

const std::string SECRET = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";

}  // namespace

// The statics are built once and keep their state from one input to the next; the code alone is
// renewed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullInjector injector;
  static NullDesktop desktop;
  static net::RequestPairGate gate;
  static security::NonceGuard nonces;
  static security::Pairing pairing([] { return 1000.0; });  // a fixed clock: the code never lapses
  // Opened again for each input, because an earlier one may have used up the code or its attempts,
  // and the later ones would then meet no live code.
  pairing.open(security::PAIR_TTL_TRAY);
  const net::ServerContext ctx{SECRET, {}, "host", pairing, nonces, injector, desktop, gate};
  // Built from pointer and length, so zero bytes stay in the body; invalid UTF-8 is replaced
  // before the parser and the route get the same text.
  const std::string body = base::replace_invalid_utf8(std::string(reinterpret_cast<const char*>(data), size));
  (void)net::parse_pair_body(body);
  (void)net::pair_route(ctx, body);
  return 0;
}
