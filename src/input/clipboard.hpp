#pragma once

#include <optional>
#include <string>

namespace quenderlin::input {

// The system clipboard, reached from connection threads. Implementations post to the thread
// that owns the clipboard and wait for the result.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> read_text() = 0;
  virtual bool write_text(const std::string& text) = 0;
};

}  // namespace quenderlin::input
