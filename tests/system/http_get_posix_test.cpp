/*
 * These tests drive http_get and http_get_text against a real loopback server and check the edges:
 * a stalled body, a forbidden scheme and an oversized text. Each test registers its answers first,
 * then makes the request. Failures are expected as HttpError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system/http_get.hpp"
#include "system/loopback_http_server.hpp"

namespace quenderlin::system {
namespace {

using test::CannedAnswer;

constexpr HttpLimits SHORT{std::chrono::seconds(2), std::chrono::seconds(1)};

TEST(HttpGet, AnAnswerThatStopsMidwayFailsAfterTheReadTimeOut) {
  test::LoopbackHttpServer server;
  server.answer("/slow", CannedAnswer{200, "partial", "", true});
  std::string received;
  try {
    // The callback's true result asks for more data, so only the read time-out of one second can
    // end this transfer. The piece that arrived before it has still been delivered.
    http_get(server.url("/slow"), SHORT, [&](std::string_view piece) { return received.append(piece), true; });
    FAIL() << "a stalled answer was taken as complete";
  } catch (const HttpError& e) {
    EXPECT_EQ(std::string(e.what()), "no data for 1 seconds");
  }
  EXPECT_EQ(received, "partial");
}

TEST(HttpGet, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect) {
  const auto local = std::filesystem::temp_directory_path() / ("quenderlin-http-" + std::to_string(::getpid()));
  std::ofstream(local) << "local file";
  test::LoopbackHttpServer server;
  server.answer("/to-file", CannedAnswer{302, "", "Location: file://" + local.string() + "\r\n", false});
  for (const std::string& url : {"file://" + local.string(), server.url("/to-file"), std::string("")}) {
    EXPECT_THROW(http_get_text(url, SHORT, 1000), HttpError) << url;
  }
  std::filesystem::remove(local);
}

// The limit is inclusive: 5000 bytes pass at 5000 and throw at 4999.
TEST(HttpGet, TextBeyondTheLimitIsRefused) {
  test::LoopbackHttpServer server;
  server.answer("/big", CannedAnswer{200, std::string(5000, 'x'), "", false});
  EXPECT_EQ(http_get_text(server.url("/big"), SHORT, 5000).size(), 5000u);
  EXPECT_THROW(http_get_text(server.url("/big"), SHORT, 4999), HttpError);
}

}  // namespace
}  // namespace quenderlin::system
