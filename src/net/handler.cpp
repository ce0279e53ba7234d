#include "net/handler.hpp"

#include <ctime>

#include "net/answer.hpp"
#include "net/request_head.hpp"
#include "net/routes.hpp"

namespace quenderlin::net {
namespace {

constexpr std::size_t READ_CHUNK = 8192;

struct Head {
  ParsedHead parsed;
  std::string leftover;  // bytes after the head: the start of the body
};

// Reads until the empty line that ends the head; nothing when the peer went silent or away.
std::optional<Head> read_head(Connection& conn) {
  std::string received;
  char chunk[READ_CHUNK];
  for (;;) {
    const long n = conn.read_some(chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    received.append(chunk, static_cast<std::size_t>(n));
    std::optional<Answer> refusal;
    const auto end = find_head_end(received, refusal);
    if (refusal) return Head{ParsedHead{std::nullopt, refusal, std::nullopt}, {}};
    if (end) return Head{parse_request_head(std::string_view(received).substr(0, *end)), received.substr(*end)};
  }
}

ExactReader reader_over(Connection& conn, std::string& leftover) {
  return [&conn, &leftover](std::size_t count) -> std::optional<std::string> {
    std::string body = leftover.substr(0, count);
    body.reserve(count);
    char chunk[READ_CHUNK];
    while (body.size() < count) {
      const long n = conn.read_some(chunk, std::min(sizeof chunk, count - body.size()));
      if (n <= 0) return std::nullopt;
      body.append(chunk, static_cast<std::size_t>(n));
    }
    return body;
  };
}

}  // namespace

std::optional<Answer> dispatch(const ServerContext& ctx, const Request& req,
                               const std::optional<std::string>& content_length, const ExactReader& read_exact) {
  if (req.method == "OPTIONS") return plain_answer(200, base::Json{{"ok", true}});
  if (req.method == "GET") {
    if (req.target == "/time") return plain_answer(200, base::Json{{"server_ms", ctx.now_ms()}});
    return status_route(ctx, req);
  }
  const BodyResult body = read_body(content_length, read_exact);
  if (!body.body) return body.refusal;
  if (req.target == "/request-pair") return request_pair_route(ctx);
  if (req.target == "/pair") return pair_route(ctx, *body.body);
  return command_route(ctx, req, *body.body);
}

void handle_connection(Connection conn, const ServerContext& ctx) noexcept {
  try {
    conn.set_timeout_seconds(SOCKET_TIMEOUT_SECONDS);
    auto head = read_head(conn);
    if (!head) return;
    std::optional<Answer> answer = head->parsed.refusal;
    if (head->parsed.request) {
      answer = dispatch(ctx, *head->parsed.request, head->parsed.content_length, reader_over(conn, head->leftover));
    }
    if (answer) conn.write_all(format_answer(*answer, std::time(nullptr)));
  } catch (...) {
    // An unexpected failure ends the connection without an answer and is reported nowhere.
  }
}

}  // namespace quenderlin::net
