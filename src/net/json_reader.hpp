#pragma once

#include <string_view>

#include "net/json_writer.hpp"

namespace quenderlin::net {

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

}  // namespace quenderlin::net
