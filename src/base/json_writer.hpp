#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quenderlin::base {

using Json = nlohmann::ordered_json;

// Writes JSON in the house style that phones and the secret file rely on: ", " and ": " as
// separators, members in insertion order, and every character outside ASCII as \u escapes of
// its UTF-16 units (a pair of them above U+FFFF). Invalid UTF-8 in a string becomes U+FFFD.
std::string to_json(const Json& value);

}  // namespace quenderlin::base
