#pragma once

#include <optional>
#include <string>

#include "net/http_types.hpp"
#include "net/json_writer.hpp"
#include "net/server_context.hpp"

// The routes behind the framing. Each gives the answer to write, or nothing when the connection
// is to be closed without an answer. An exception thrown by a route also closes it unanswered.
namespace quenderlin::net {

// GET of any path but "/time": the signed status.
std::optional<Answer> status_route(const ServerContext& ctx, const Request& req);

// POST of any path but "/pair" and "/request-pair": a signed text or key command.
std::optional<Answer> command_route(const ServerContext& ctx, const Request& req, const std::string& body);

// POST /pair: the pairing code and the phone's key, answered with the sealed secret.
std::optional<Answer> pair_route(const ServerContext& ctx, const std::string& body);

// POST /request-pair: may open the pairing window; always 200 {"status": "ok"}.
std::optional<Answer> request_pair_route(const ServerContext& ctx);

// A clear JSON answer (send_plain).
Answer plain_answer(int status, const Json& body);

}  // namespace quenderlin::net
