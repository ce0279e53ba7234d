#pragma once

#include <string_view>

namespace quenderlin::security {

// Equal texts, compared without stopping at the first differing byte. Texts of different length
// are unequal (the length is not a secret: signatures and codes have a fixed one).
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace quenderlin::security
