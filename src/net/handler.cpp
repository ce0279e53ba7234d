#include "net/handler.hpp"

#include <algorithm>
#include <ctime>

#include "net/answer.hpp"
#include "net/request_head.hpp"
#include "net/routes.hpp"

namespace quenderlin::net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t READ_CHUNK = 8192;
// Buffers up to this size are not held on the ticket: every phone request fits, and the budget
// is for the connections that buffer much more.
constexpr std::size_t UNCOUNTED_BYTES = 16384;
// A body grows by doubling from here as its bytes come, so an announced length costs nothing
// until the bytes are there.
constexpr std::size_t BODY_STEP = 65536;

// The reads of one request: each within the per-read time-out, all before the request's deadline,
// and every buffer held on the connection's ticket.
class RequestReader {
 public:
  RequestReader(Connection& conn, Admission::Ticket& ticket)
      : conn_(conn), ticket_(ticket), deadline_(Clock::now() + REQUEST_DEADLINE) {}

  long read_some(char* buffer, std::size_t size) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return -1;
    if (left < read_timeout_) {
      read_timeout_ = left;
      conn_.set_read_timeout(left);
    }
    const long n = conn_.read_some(buffer, size);
    if (n > 0) received_ = true;
    if (n == 0 && !received_) ended_without_data_ = true;
    return n;
  }

  // The peer ended its stream before sending a byte (a client that gave up, a port scan).
  bool ended_without_data() const { return ended_without_data_; }

  // The connection now buffers `bytes` in all; false when the budget has no room for them.
  bool hold(std::size_t bytes) { return ticket_.hold(bytes <= UNCOUNTED_BYTES ? 0 : bytes); }

 private:
  Connection& conn_;
  Admission::Ticket& ticket_;
  const Clock::time_point deadline_;
  std::chrono::milliseconds read_timeout_{std::chrono::seconds(SOCKET_TIMEOUT_SECONDS)};
  bool received_ = false;
  bool ended_without_data_ = false;
};

struct Head {
  ParsedHead parsed;
  std::string leftover;  // bytes after the head: the start of the body
};

// Reads until the empty line that ends the head; nothing when the peer went silent or away, the
// deadline passed or the budget refused the bytes.
std::optional<Head> read_head(RequestReader& reader) {
  std::string received;
  HeadScanner scanner;
  char chunk[READ_CHUNK];
  for (;;) {
    const long n = reader.read_some(chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    const auto count = static_cast<std::size_t>(n);
    if (received.size() + count > received.capacity()) {
      const std::size_t capacity = std::max({received.capacity() * 2, received.size() + count, READ_CHUNK});
      if (!reader.hold(capacity)) return std::nullopt;
      received.reserve(capacity);
    }
    received.append(chunk, count);
    std::optional<Answer> refusal;
    const auto end = scanner.scan(received, refusal);
    if (refusal) return Head{ParsedHead{std::nullopt, refusal, std::nullopt}, {}};
    if (end) return Head{parse_request_head(std::string_view(received).substr(0, *end)), received.substr(*end)};
  }
}

std::size_t bytes_of(const Request& req) {
  std::size_t bytes = req.method.size() + req.target.size();
  for (const auto& [name, value] : req.headers) bytes += name.size() + value.size();
  return bytes;
}

ExactReader reader_over(RequestReader& reader, std::string& leftover, std::size_t head_bytes) {
  return [&reader, &leftover, head_bytes](std::size_t count) -> std::optional<std::string> {
    std::string body = std::move(leftover);
    if (body.size() > count) body.resize(count);
    std::size_t have = body.size();
    while (have < count) {
      const std::size_t want = std::min(count, std::max(have * 2, BODY_STEP));
      if (!reader.hold(head_bytes + want)) return std::nullopt;
      body.resize(want);
      while (have < want) {
        const long n = reader.read_some(body.data() + have, want - have);
        if (n <= 0) return std::nullopt;
        have += static_cast<std::size_t>(n);
      }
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
  if (req.target == "/request-pair") return request_pair_route(ctx, req);
  if (req.target == "/pair") return pair_route(ctx, *body.body);
  return command_route(ctx, req, *body.body);
}

void handle_connection(Connection conn, Admission::Ticket ticket, const ServerContext& ctx) noexcept {
  try {
    // The listener has given the connection its time-outs (SOCKET_TIMEOUT_SECONDS).
    RequestReader reader(conn, ticket);
    auto head = read_head(reader);
    if (!head) {
      if (reader.ended_without_data()) conn.reset();  // nobody to tell: the short way out
      return;
    }
    std::optional<Answer> answer = head->parsed.refusal;
    if (auto& req = head->parsed.request) {
      req->peer = conn.peer();
      const std::size_t head_bytes = bytes_of(*req) + head->leftover.size();
      if (!reader.hold(head_bytes)) return;
      answer = dispatch(ctx, *req, head->parsed.content_length, reader_over(reader, head->leftover, head_bytes));
    }
    if (answer) conn.write_all(format_answer(*answer, std::time(nullptr)));
  } catch (...) {
    // An unexpected failure ends the connection without an answer and is reported nowhere.
  }
}

}  // namespace quenderlin::net
