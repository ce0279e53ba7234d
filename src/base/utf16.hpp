#pragma once

#include <string>
#include <string_view>

namespace quenderlin::base {

// Conversions between the program's UTF-8 text and the UTF-16 of the Win32 wide-character calls.
// Invalid input becomes U+FFFD rather than an error.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace quenderlin::base
