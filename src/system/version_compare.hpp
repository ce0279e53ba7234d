#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenderlin::system {

// The numbers a version text stands for, one per "."-separated piece (empty pieces count). Each
// number is the piece's digits in decimal, without leading zeros ("0" for a piece without
// digits), kept as text so that any size compares correctly.
std::vector<std::string> ver_tuple(std::string_view version);

// True when remote's numbers are greater than local's in lexicographic order: the first differing
// position decides by value, and a sequence that extends the other is greater.
bool is_newer(std::string_view remote, std::string_view local);

}  // namespace quenderlin::system
