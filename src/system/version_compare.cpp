/*
 * Reduces each dotted piece to its significant digits and compares two versions position by
 * position, falling back on the number of pieces.
 */
#include "system/version_compare.hpp"

#include <algorithm>

namespace quenderlin::system {
namespace {

std::string piece_number(std::string_view piece) {
  std::string digits;
  // Other characters are skipped without ending the number: "1rc2" gives "12", "007" gives "7".
  for (const char c : piece) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  return digits.empty() ? "0" : digits;
}

// Compares two decimal numbers without leading zeros by value: -1, 0 or 1.
int compare_numbers(const std::string& a, const std::string& b) {
  // Without leading zeros the longer text is the larger number, so "10" beats "9".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

}  // namespace

std::vector<std::string> ver_tuple(std::string_view version) {
  std::vector<std::string> numbers;
  for (;;) {
    const auto dot = version.find('.');
    numbers.push_back(piece_number(version.substr(0, dot)));
    if (dot == std::string_view::npos) return numbers;
    version.remove_prefix(dot + 1);
  }
}

bool is_newer(std::string_view remote, std::string_view local) {
  const auto r = ver_tuple(remote);
  const auto l = ver_tuple(local);
  const auto common = std::min(r.size(), l.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compare_numbers(r[i], l[i]); order != 0) return order > 0;
  }
  // A missing piece is not zero: "1.2.0" is newer than "1.2", while equal lists give false.
  return r.size() > l.size();
}

}  // namespace quenderlin::system
