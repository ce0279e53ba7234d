#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "net/admission.hpp"
#include "net/body.hpp"
#include "net/http_types.hpp"
#include "net/server_context.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {

inline constexpr int SOCKET_TIMEOUT_SECONDS = 15;
// The whole request, head and body, must have come by then, however steadily its bytes drip.
inline constexpr std::chrono::seconds REQUEST_DEADLINE{20};

// Routes one parsed request: OPTIONS and GET /time here, the rest to their routes. POST bodies
// are read (and their limits applied) before the path is looked at; `request_read` is called
// once the request is in whole, before it is routed.
std::optional<Answer> dispatch(const ServerContext& ctx, const Request& req,
                               const std::optional<std::string>& content_length, const ExactReader& read_exact,
                               const std::function<void()>& request_read);

// Serves one connection from its first byte to its close: one request, at most one answer. The
// head and body that it buffers are held on the ticket; when the budget refuses more, or the
// deadline passes, the connection closes without an answer. Never throws; any failure closes the
// connection without an answer.
void handle_connection(Connection conn, Admission::Ticket ticket, const ServerContext& ctx) noexcept;

}  // namespace quenderlin::net
