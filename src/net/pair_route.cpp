#include "net/routes.hpp"

namespace quenderlin::net {

std::optional<Answer> pair_route(const ServerContext&, const std::string&) {
  return plain_answer(403, Json{{"error", "no active pairing"}});
}

}  // namespace quenderlin::net
