/*
 * Looks up request headers by a linear, case-blind search.
 */
#include "net/http_types.hpp"

#include <boost/beast/core/string.hpp>

namespace quenderlin::net {

std::string Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (boost::beast::iequals(key, name)) return value;
  }
  // An absent header and an empty one look the same here; has_header() tells them apart.
  return {};
}

bool Request::has_header(std::string_view name) const {
  for (const auto& entry : headers) {
    if (boost::beast::iequals(entry.first, name)) return true;
  }
  return false;
}

}  // namespace quenderlin::net
