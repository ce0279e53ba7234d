#include "net/routes.hpp"

namespace quenderlin::net {

// Until signing is in place every signed route refuses, as it does for an unsigned request.
std::optional<Answer> status_route(const ServerContext&, const Request&) {
  return plain_answer(401, Json{{"error", "unauthorized"}});
}

std::optional<Answer> command_route(const ServerContext&, const Request&, const std::string&) {
  return plain_answer(401, Json{{"error", "unauthorized"}});
}

}  // namespace quenderlin::net
