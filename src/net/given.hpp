#pragma once

#include <string>

#include "net/json_writer.hpp"

namespace quenderlin::net {

// A member counts as given unless it is absent (null here), false, zero, "", [] or {}.
inline bool is_given(const Json* value) {
  if (value == nullptr || value->is_null()) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return *value != 0;
  // Json::empty() is false for every string, so the text is asked directly.
  if (value->is_string()) return !value->get_ref<const std::string&>().empty();
  if (value->is_array() || value->is_object()) return !value->empty();
  return true;
}

// The member of an object, or null when it is absent.
inline const Json* member(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace quenderlin::net
