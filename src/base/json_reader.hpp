#pragma once

#include <string>
#include <string_view>

#include "base/json_writer.hpp"

namespace quenderlin::base {

// No body a phone sends, and no file this program writes, nests anywhere near this deep.
inline constexpr int MAX_JSON_NESTING = 64;

// Parses JSON that comes from outside (a request body, a stored file). Gives a discarded value
// when the text is not JSON, or when arrays and objects nest deeper than MAX_JSON_NESTING: the
// parser copies a member's whole value when its object grows, one call per level, so a
// megabyte of brackets would otherwise exhaust a connection thread's stack.
Json read_json(std::string_view text);

// True when arrays and objects in the text (brackets outside strings) nest deeper than
// MAX_JSON_NESTING.
bool nests_too_deep(std::string_view text);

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

}  // namespace quenderlin::base
