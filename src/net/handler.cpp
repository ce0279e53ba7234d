#include "net/handler.hpp"

#include <algorithm>
#include <ctime>
#include <functional>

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

// Once a request is past its first UNCOUNTED_BYTES, the rest must come at least this fast
// (after a second's grace), so a connection that holds much of the budget cannot drip.
constexpr double MIN_RATE_BYTES_PER_SECOND = 32768;
constexpr auto RATE_GRACE = std::chrono::seconds(1);

// The reads of one request: each within the per-read time-out, all before the request's deadline,
// the bytes past the first UNCOUNTED_BYTES at the least rate, and every buffer held on the
// connection's ticket.
class RequestReader {
 public:
  RequestReader(Connection& conn, Admission::Ticket& ticket)
      : conn_(conn), ticket_(ticket), deadline_(Clock::now() + REQUEST_DEADLINE) {}

  long read_some(char* buffer, std::size_t size) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(time_allowed() - Clock::now());
    if (left.count() <= 0) return -1;
    // Lowered at once; raised again once it is a tenth of a second short, to spare system calls.
    const auto wanted = std::min(left, std::chrono::milliseconds(std::chrono::seconds(SOCKET_TIMEOUT_SECONDS)));
    if (wanted < read_timeout_ || wanted > read_timeout_ + std::chrono::milliseconds(100)) {
      read_timeout_ = wanted;
      conn_.set_read_timeout(wanted);
    }
    const long n = conn_.read_some(buffer, size);
    if (n > 0) count(static_cast<std::size_t>(n));
    if (n == 0 && received_ == 0) ended_without_data_ = true;
    return n;
  }

  // The peer ended its stream before sending a byte (a client that gave up, a port scan).
  bool ended_without_data() const { return ended_without_data_; }

  // The connection now buffers `bytes` in all; false when the budget has no room for them.
  bool hold(std::size_t bytes) { return ticket_.hold(bytes <= UNCOUNTED_BYTES ? 0 : bytes); }

 private:
  void count(std::size_t n) {
    received_ += n;
    if (!metered_since_ && received_ > UNCOUNTED_BYTES) metered_since_ = Clock::now();
  }

  // The deadline, or earlier when the bytes past the first UNCOUNTED_BYTES fall behind the rate.
  Clock::time_point time_allowed() const {
    if (!metered_since_) return deadline_;
    const double earned = static_cast<double>(received_ - UNCOUNTED_BYTES) / MIN_RATE_BYTES_PER_SECOND;
    const auto by_rate = *metered_since_ + RATE_GRACE +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(earned));
    return std::min(deadline_, by_rate);
  }

  Connection& conn_;
  Admission::Ticket& ticket_;
  const Clock::time_point deadline_;
  std::chrono::milliseconds read_timeout_{std::chrono::seconds(SOCKET_TIMEOUT_SECONDS)};
  std::size_t received_ = 0;
  std::optional<Clock::time_point> metered_since_;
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
                               const std::optional<std::string>& content_length, const ExactReader& read_exact,
                               const std::function<void()>& request_read) {
  if (req.method == "OPTIONS" || req.method == "GET") request_read();
  if (req.method == "OPTIONS") return plain_answer(200, base::Json{{"ok", true}});
  if (req.method == "GET") {
    if (req.target == "/time") return time_answer(ctx.now_ms());
    return status_route(ctx, req);
  }
  const BodyResult body = read_body(content_length, read_exact);
  if (!body.body) return body.refusal;
  request_read();
  if (req.target == "/request-pair") return request_pair_route(ctx, req);
  if (req.target == "/pair") return pair_route(ctx, *body.body, req.peer);
  return command_route(ctx, req, *body.body);
}

namespace {

enum class Ending { orderly, reset };

Ending serve(Connection& conn, Admission::Ticket& ticket, const ServerContext& ctx) {
  // The listener has given the connection its time-outs (SOCKET_TIMEOUT_SECONDS).
  RequestReader reader(conn, ticket);
  auto head = read_head(reader);
  if (!head) return reader.ended_without_data() ? Ending::reset : Ending::orderly;
  std::optional<Answer> answer = head->parsed.refusal;
  if (auto& req = head->parsed.request) {
    req->peer = conn.peer();
    const std::size_t head_bytes = bytes_of(*req) + head->leftover.size();
    if (!reader.hold(head_bytes)) return Ending::orderly;
    answer = dispatch(ctx, *req, head->parsed.content_length, reader_over(reader, head->leftover, head_bytes),
                      [&ticket] { ticket.mark_read(); });
  }
  if (answer && ticket.in_place()) conn.write_all(format_answer(*answer, std::time(nullptr)));
  return Ending::orderly;
}

}  // namespace

void handle_connection(Connection conn, Admission::Ticket ticket, const ServerContext& ctx) noexcept {
  // The ticket is given back before the connection closes: until then a newcomer may interrupt it.
  Connection connection = std::move(conn);
  Ending ending = Ending::orderly;
  try {
    Admission::Ticket held = std::move(ticket);
    ending = serve(connection, held, ctx);
  } catch (...) {
    // An unexpected failure ends the connection without an answer and is reported nowhere.
  }
  if (ending == Ending::reset) connection.reset();  // nobody to tell: the short way out
}

}  // namespace quenderlin::net
