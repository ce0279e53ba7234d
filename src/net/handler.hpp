#pragma once

#include <optional>

#include "net/body.hpp"
#include "net/http_types.hpp"
#include "net/server_context.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {

inline constexpr int SOCKET_TIMEOUT_SECONDS = 15;

// Routes one parsed request: OPTIONS and GET /time here, the rest to their routes. POST bodies
// are read (and their limits applied) before the path is looked at.
std::optional<Answer> dispatch(const ServerContext& ctx, const Request& req,
                               const std::optional<std::string>& content_length, const ExactReader& read_exact);

// Serves one connection from its first byte to its close: one request, at most one answer.
// Never throws; any failure closes the connection without an answer.
void handle_connection(Connection conn, const ServerContext& ctx) noexcept;

}  // namespace quenderlin::net
