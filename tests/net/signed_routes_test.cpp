/*
 * Checks the routes that need a signed request: status_route and command_route. Each test signs a
 * request as the phone would, calls the route, and checks the status, the opened answer, what was
 * typed and how many nonces are remembered. A request is verified first, its nonce is then used
 * up, and only after that is the body decrypted and acted on. The tests pin this order by
 * replaying requests: a refused one leaves its nonce free, while an accepted one cannot be sent
 * twice, even if its command failed.
 */
#include <gtest/gtest.h>

#include "route_fixture.hpp"

namespace quenderlin::net {
namespace {

using testing::Fixture;
using testing::NOW_MS;

const std::string UNAUTHORIZED = "{\"error\": \"unauthorized\"}";

TEST(Verify, StatusIsSignedAndEncrypted) {
  Fixture f;
  // The target is signed as sent, with its query and percent escape left undecoded.
  const Request req = f.signed_request("GET", "/?q=1%20x", "", "n1");
  const auto a = status_route(f.ctx, req);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(f.open_signed(*a, req),
            "{\"status\": \"ok\", \"hostname\": \"h\\u00f8st\", \"active_window\": \"Editor \\u2014 notes\"}");
}

TEST(Verify, RefusalsLeaveNothingBehind) {
  Fixture f;
  // The variants below are changed after signing, so they still carry the signature of this
  // request.
  const Request good = f.signed_request("GET", "/", "", "n");
  auto with = [&](const char* name, std::string value) {
    Request r = good;
    for (auto& [k, v] : r.headers) {
      if (k == name) v = value;
    }
    return r;
  };
  auto without = [&](const char* name) {
    Request r = good;
    std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
    return r;
  };
  std::string upper = good.header("X-Sig");
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::pair<const char*, Request>> refused = {
      {"no X-Ts", without("X-Ts")},
      {"no X-Nonce", without("X-Nonce")},
      {"no X-Sig", without("X-Sig")},
      {"empty X-Sig", with("X-Sig", "")},
      {"X-Ts not an integer", with("X-Ts", "1700000000000.0")},
      {"X-Ts huge", with("X-Ts", "99999999999999999999999")},
      {"upper-case signature", with("X-Sig", upper)},
      {"signature cut short", with("X-Sig", good.header("X-Sig").substr(0, 63))},
      {"other target",
       [&] {
         Request r = good;
         r.target = "/x";
         return r;
       }()},
      {"other method",
       [&] {
         Request r = good;
         r.method = "POST";
         return r;
       }()},
  };
  // The refusals share one status and body, so the answer does not tell which check failed. They
  // are not signed either, unlike errors that come after verification.
  for (const auto& [name, req] : refused) {
    const auto a = status_route(f.ctx, req);
    ASSERT_TRUE(a) << name;
    EXPECT_EQ(a->status, 401) << name;
    EXPECT_EQ(a->body, UNAUTHORIZED) << name;
    EXPECT_FALSE(a->x_sig) << name;
  }
  // The refused requests that had a nonce all used "n". Had one of them been remembered, the good
  // request below would fail.
  EXPECT_EQ(f.nonces.size(), 0u);
  EXPECT_EQ(status_route(f.ctx, good)->status, 200);  // the nonce was never used up
  EXPECT_EQ(status_route(f.ctx, good)->status, 401);  // and now it is
}

TEST(Verify, ClockWindowIsInclusive) {
  struct Case {
    std::int64_t offset;
    int status;
  };
  // Exactly 120000 ms either way is accepted and one more is refused. Each case has its own
  // Fixture because the nonce repeats.
  for (const auto& c : {Case{-120000, 200}, Case{120000, 200}, Case{-120001, 401}, Case{120001, 401}}) {
    Fixture f;
    const auto a = status_route(f.ctx, f.signed_request("GET", "/", "", "n", NOW_MS + c.offset));
    EXPECT_EQ(a->status, c.status) << c.offset;
  }
}

TEST(Verify, SignedTimestampTextIsNotReformatted) {
  Fixture f;
  // This reads as the same number as NOW_MS, but the signature covers the text. Building the
  // signed string from the parsed number would drop the "+0" and refuse the request.
  const std::string ts = "+0" + std::to_string(NOW_MS);
  const std::string sig = security::sign(testing::SECRET, request_signing_string("GET", "/", ts, "n", ""));
  const Request req{"GET", "/", {{"x-ts", ts}, {"X-NONCE", "n"}, {"x-sig", sig}, {"X-Sig", "second one ignored"}}};
  const auto a = status_route(f.ctx, req);
  ASSERT_EQ(a->status, 200);
  // The answer's signature is also checked over the timestamp as it was sent.
  EXPECT_NE(f.open_signed(*a, req), "<bad signature>");
}

struct Command {
  const char* name;
  // Plaintext is encrypted before sending and answer is compared after decryption; typed and keys
  // are what the injector must have received.
  std::string plaintext;
  int status;
  std::string answer;
  std::vector<std::string> typed, keys;
};

TEST(CommandRoute, AnswersTable) {
  // A key that is null, empty or zero counts as absent and the text is used; an empty text or
  // array counts as absent too. The literal "F\xC3\xA9" is split from "13" because a hex escape
  // would otherwise swallow the digits.
  const std::vector<Command> cases = {
      {"text", "{\"text\": \"hello\\nworld\"}", 200, "{\"status\": \"ok\"}", {"hello\nworld"}, {}},
      {"key wins over text",
       "{\"key\": \"enter\", \"text\": \"x\"}",
       200,
       "{\"status\": \"ok\", \"key\": \"enter\"}",
       {},
       {"enter"}},
      {"unknown key echoed as sent",
       "{\"key\": \"F\\u00e913\"}",
       400,
       "{\"status\": \"error\", \"key\": \"F\\u00e913\"}",
       {},
       {"F\xC3\xA9"
        "13"}},
      {"empty key falls to text", "{\"key\": \"\", \"text\": \"t\"}", 200, "{\"status\": \"ok\"}", {"t"}, {}},
      {"false key, zero key", "{\"key\": 0, \"text\": \"t\"}", 200, "{\"status\": \"ok\"}", {"t"}, {}},
      {"empty text", "{\"text\": \"\"}", 400, "{\"error\": \"no text or key\"}", {}, {}},
      {"nothing given", "{\"key\": null, \"text\": [], \"other\": 1}", 400, "{\"error\": \"no text or key\"}", {}, {}},
      {"empty object", "{}", 400, "{\"error\": \"no text or key\"}", {}, {}},
      {"not json", "{\"text\": ", 400, "{\"error\": \"bad json\"}", {}, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string body = f.envelope(c.plaintext);
    const Request req = f.signed_request("POST", "/type", body, "n");
    const auto a = command_route(f.ctx, req, body);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->status, c.status) << c.name;
    EXPECT_EQ(f.open_signed(*a, req), c.answer) << c.name;
    EXPECT_EQ(f.injector.typed, c.typed) << c.name;
    EXPECT_EQ(f.injector.keys, c.keys) << c.name;
    // The nonce is used up by error answers as well.
    EXPECT_EQ(f.nonces.size(), 1u) << c.name;
  }
}

TEST(CommandRoute, EmptyAndTamperedBodies) {
  Fixture f;
  const Request empty = f.signed_request("POST", "/", "", "e");
  // An empty body is not decrypted; it counts as a command without members.
  EXPECT_EQ(f.open_signed(*command_route(f.ctx, empty, ""), empty), "{\"error\": \"no text or key\"}");

  std::string body = f.envelope("{\"text\": \"x\"}");
  // The choice between A and B makes sure that the character really changes. The request is signed
  // after the change, so it passes verification and fails in decryption.
  body[20] = body[20] == 'A' ? 'B' : 'A';
  const Request tampered = f.signed_request("POST", "/", body, "t");
  const auto a = command_route(f.ctx, tampered, body);
  EXPECT_EQ(a->status, 400);
  EXPECT_EQ(f.open_signed(*a, tampered), "{\"error\": \"bad ciphertext\"}");
  EXPECT_EQ(command_route(f.ctx, tampered, body)->status, 401);  // its nonce is burned
  EXPECT_TRUE(f.injector.typed.empty());
}

TEST(CommandRoute, UnansweredShapesTypeNothingButBurnTheNonce) {
  // These decrypt to valid JSON, but are not objects or hold a key or text that is neither absent
  // nor a string. The route returns no answer, and the replay gets 401 because the nonce is
  // already spent.
  for (const std::string plaintext : {"[\"text\"]", "\"text\"", "{\"key\": 5}", "{\"key\": [1]}", "{\"text\": true}"}) {
    Fixture f;
    const std::string body = f.envelope(plaintext);
    const Request req = f.signed_request("POST", "/", body, "n");
    EXPECT_FALSE(command_route(f.ctx, req, body)) << plaintext;
    EXPECT_TRUE(f.injector.typed.empty() && f.injector.keys.empty()) << plaintext;
    EXPECT_EQ(command_route(f.ctx, req, body)->status, 401) << plaintext;
  }
}

TEST(CommandRoute, AFailedPhraseEscapesAndTheNextCommandIsServed) {
  Fixture f;
  const std::string body = f.envelope("{\"text\": \"x\"}");
  f.injector.throw_on_type = true;
  EXPECT_THROW(command_route(f.ctx, f.signed_request("POST", "/", body, "a"), body), std::runtime_error);
  const std::string key = f.envelope("{\"key\": \"TAB\"}");
  // typing is still set to fail here, but a key does not go through type_text, so this succeeds if
  // the exception left nothing blocked.
  EXPECT_EQ(command_route(f.ctx, f.signed_request("POST", "/", key, "b"), key)->status, 200);
  EXPECT_EQ(f.injector.keys, std::vector<std::string>{"TAB"});
}

TEST(CommandRoute, UnsignedIsRefusedBeforeTheBodyIsOpened) {
  Fixture f;
  const std::string body = f.envelope("{\"text\": \"x\"}");
  Request req = f.signed_request("POST", "/", body + " ", "n");  // signed over another body
  const auto a = command_route(f.ctx, req, body);
  EXPECT_EQ(a->status, 401);
  EXPECT_TRUE(f.injector.typed.empty());
  // The nonce stays free, so a correctly signed request could still use it.
  EXPECT_EQ(f.nonces.size(), 0u);
}

}  // namespace
}  // namespace quenderlin::net
