/*
 * Decides from the MIME types alone whether the saved clipboard was plain text.
 */
#include "input/clipboard.hpp"

#include <algorithm>

namespace quenderlin::input {

bool ClipboardContent::holds_only_text() const {
  return std::all_of(formats.begin(), formats.end(), [](const auto& format) {
    const std::string& type = format.first;
    // Accepts parameters, as in "text/plain;charset=utf-8", but not "text/html".
    return type == "text/plain" || type.rfind("text/plain;", 0) == 0;
  });
}

}  // namespace quenderlin::input
