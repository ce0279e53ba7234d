/*
 * Checks the two pairing routes by calling them directly on a Fixture. For pair_route a test opens
 * a pairing, posts JSON with the code and a phone key, and reads both the answer and the pairing's
 * snapshot to see whether the code was used up. For request_pair_route it counts the windows
 * recorded by the fake desktop, because the answer is the same whether one opened or not. The
 * pairing and the rate limit keep state between calls, so the order of calls within a test
 * matters, and cases that must not affect each other get a Fixture each.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "route_fixture.hpp"
#include "security/random.hpp"

namespace quenderlin::net {
namespace {

using testing::Fixture;

// A valid X25519 public key (RFC 7748 section 6.1, Alice's).
const std::string PHONE_PUB = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";

std::string body_of(const base::Json& j) { return base::to_json(j); }

std::string error_of(const std::optional<Answer>& a) {
  return a ? base::Json::parse(a->body).value("error", std::string("<none>")) : "<no answer>";
}

TEST(PairRoute, SuccessHoldsTheSealedMembersThenHostname) {
  Fixture f;
  const std::string code = f.pairing.open(120);
  const auto a = pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_FALSE(a->x_sig);
  const base::Json j = base::Json::parse(a->body);
  // The expected order is not alphabetical, so this relies on base::Json keeping members in the
  // order they were parsed.
  std::vector<std::string> names;
  for (const auto& [k, v] : j.items()) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"v", "server_pub", "nonce", "ct", "hostname"}));
  EXPECT_EQ(j["v"], 3);
  EXPECT_EQ(j["ct"].get<std::string>().size(), 160u);
  EXPECT_EQ(j["hostname"], "h\xC3\xB8st");
  EXPECT_TRUE(f.pairing.snapshot().consumed);
  EXPECT_EQ(error_of(pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}))), "no active pairing");
}

TEST(PairRoute, MissingKeyCostsNoAttempt) {
  Fixture f;
  const std::string code = f.pairing.open(120);
  // In these bodies eph_pub is absent, empty, null, false or an empty object. It is looked at
  // before the code: the body with the wrong code "1" gets the same answer and costs nothing. An
  // empty body counts as an empty object, not as bad JSON.
  for (const std::string& body :
       std::vector<std::string>{"", "{}", "{\"code\": \"" + code + "\"}", "{\"eph_pub\": \"\", \"code\": \"1\"}",
                                "{\"eph_pub\": null}", "{\"eph_pub\": false}", "{\"eph_pub\": {}}"}) {
    const auto a = pair_route(f.ctx, body);
    EXPECT_EQ(a->status, 400) << body;
    EXPECT_EQ(error_of(a), "pairing upgrade required") << body;
  }
  EXPECT_EQ(f.pairing.snapshot().code, code);
  // A fifth wrong code shuts the sender out, so four more leave room for the right one only if
  // none of the bodies above was counted.
  for (int i = 0; i < 4; ++i) pair_route(f.ctx, body_of({{"code", "x"}, {"eph_pub", PHONE_PUB}}));
  EXPECT_EQ(pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}))->status, 200);
}

TEST(PairRoute, WrongCodesOfEveryShapeCountAnAttempt) {
  Fixture f;
  const std::string code = f.pairing.open(120);
  // A wrong type is a wrong code, not an error of its own: null, a fraction, an array around the
  // right code, and two digits that are not ASCII.
  const std::vector<base::Json> wrong = {base::Json(nullptr), base::Json(1.5), base::Json::array({code}),
                                         base::Json("\xD9\xA1\xD9\xA2")};
  for (const auto& w : wrong) {
    EXPECT_EQ(error_of(pair_route(f.ctx, body_of({{"code", w}, {"eph_pub", PHONE_PUB}}))), "bad code")
        << base::to_json(w);
  }
  EXPECT_EQ(error_of(pair_route(f.ctx, body_of({{"eph_pub", PHONE_PUB}}))), "bad code");  // the fifth
  // Calls without a peer argument share one default address, which now has five failures. The
  // right code is refused for it, yet the pairing itself is not consumed.
  EXPECT_EQ(error_of(pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}))), "no active pairing");
  EXPECT_FALSE(f.pairing.snapshot().consumed);
  // The wrong tries counted against their sender alone: another address pairs with the code.
  EXPECT_EQ(pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}), 0x0A000005)->status, 200);
}

TEST(PairRoute, CodeAsJsonIntegerPairs) {
  Fixture f;
  // JSON allows no leading zero in a number, so a code such as 012345 could not be sent as an
  // integer; codes are drawn until one starts with another digit.
  std::string code = f.pairing.open(120);
  while (code[0] == '0') code = f.pairing.open(120);
  const auto a = pair_route(f.ctx, "{\"code\": " + code + ", \"eph_pub\": \"" + PHONE_PUB + "\"}");
  EXPECT_EQ(a->status, 200);
}

TEST(PairRoute, UnusableKeyUsesTheCodeUp) {
  // These keys are present, so they pass the check for a missing key, and the code is right, so it
  // is spent before the exchange fails. Among them are text that is not hex, 62 digits instead of
  // 64, a number and an array. Each needs a new Fixture because the code is gone afterwards.
  for (const base::Json& key : {base::Json("zz"), base::Json(PHONE_PUB.substr(0, 62)), base::Json(std::string(64, '0')),
                                base::Json(42), base::Json::array({1})}) {
    Fixture f;
    const std::string code = f.pairing.open(120);
    const auto a = pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", key}}));
    EXPECT_EQ(a->status, 400) << base::to_json(key);
    EXPECT_EQ(error_of(a), "bad key exchange") << base::to_json(key);
    EXPECT_TRUE(f.pairing.snapshot().consumed);
    EXPECT_EQ(error_of(pair_route(f.ctx, body_of({{"code", code}, {"eph_pub", PHONE_PUB}}))), "no active pairing");
  }
}

TEST(PairRoute, BadBodies) {
  Fixture f;
  const std::string code = f.pairing.open(120);
  EXPECT_EQ(error_of(pair_route(f.ctx, "{\"code\": ")), "bad json");
  // Valid JSON that is not an object gets no answer at all, unlike broken JSON, and leaves the
  // pairing open.
  EXPECT_EQ(error_of(pair_route(f.ctx, "[\"" + code + "\"]")), "<no answer>");
  EXPECT_EQ(error_of(pair_route(f.ctx, "7")), "<no answer>");
  EXPECT_EQ(f.pairing.snapshot().code, code);
  Fixture idle;
  EXPECT_EQ(error_of(pair_route(idle.ctx, body_of({{"code", "123456"}, {"eph_pub", PHONE_PUB}}))), "no active pairing");
}

TEST(RequestPairRoute, RateLimitedButAlwaysOk) {
  Fixture f;
  const Request req{"POST", "/request-pair", {}, 0xC0A80107};  // 192.168.1.7
  for (int i = 0; i < 3; ++i) {
    const auto a = request_pair_route(f.ctx, req);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, "{\"status\": \"ok\"}");
  }
  // The clock stands still over the three requests, so only the first opens a window; the other
  // two are refused but still answered with ok.
  EXPECT_EQ(f.desktop.opened, std::vector<std::string>{"code"});
}

TEST(RequestPairRoute, LimitedPerSourceSoOneAskerNeverLocksOutAnother) {
  Fixture f;
  const Request pest{"POST", "/request-pair", {}, 0xC0A80107}, phone{"POST", "/request-pair", {}, 0xC0A80108};
  // Sets the clock to an offset from the start rather than adding to it.
  const auto seconds = [&f](double s) { *f.now = testing::NOW_MS + static_cast<std::int64_t>(s * 1000); };
  int let_through = 0;
  for (int i = 0; i < 100; ++i) {  // every 3 s for 5 minutes: three windows, the rest refused
    seconds(3.0 * i);
    request_pair_route(f.ctx, pest);
    let_through = static_cast<int>(f.desktop.opened.size());
  }
  EXPECT_EQ(let_through, REQUEST_PAIR_SOURCE_BURST);
  // The last request of the loop came at 297 s, so this one is 3.5 s later. It opens a window only
  // if the limit is kept per address.
  seconds(300.5);
  request_pair_route(f.ctx, phone);  // another address right after the pest's last refusal
  EXPECT_EQ(f.desktop.opened.size(), static_cast<std::size_t>(REQUEST_PAIR_SOURCE_BURST) + 1);
  seconds(301.0);
  request_pair_route(f.ctx, phone);  // but not twice within the interval
  EXPECT_EQ(f.desktop.opened.size(), static_cast<std::size_t>(REQUEST_PAIR_SOURCE_BURST) + 1);
}

TEST(RequestPairRoute, LoopbackIsTheUserAndAnyOtherAddressAPhone) {
  const std::pair<std::uint32_t, PairWindowOrigin> cases[] = {
      {0x7F000001, PairWindowOrigin::user},   // 127.0.0.1: a second start of the program
      {0x7F0000FE, PairWindowOrigin::user},   // anywhere in 127/8
      {0xC0A80107, PairWindowOrigin::phone},  // 192.168.1.7
      {0x0A7F0001, PairWindowOrigin::phone},  // 10.127.0.1
      {0, PairWindowOrigin::phone},           // not known
  };
  for (const auto& [peer, origin] : cases) {
    Fixture f;
    EXPECT_EQ(request_pair_route(f.ctx, Request{"POST", "/request-pair", {}, peer})->status, 200);
    EXPECT_EQ(f.desktop.origins, std::vector<PairWindowOrigin>{origin}) << std::hex << peer;
  }
}

}  // namespace
}  // namespace quenderlin::net
