#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenderlin::input {

// Everything the clipboard held: its text as read_text gives it, and every format (a MIME type
// and its bytes), so that an image or a file list survives a dictated phrase.
struct ClipboardContent {
  std::string text;
  std::vector<std::pair<std::string, std::string>> formats;

  // True when nothing but plain text (or nothing at all) was there.
  bool holds_only_text() const;
};

// The system clipboard, reached from connection threads. Implementations post to the thread
// that owns the clipboard and wait for the result. A clipboard that cannot be reached throws;
// whether a write took is seen only by reading back.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> read_text() = 0;
  virtual void write_text(const std::string& text) = 0;

  // Every format the clipboard holds; nothing when it cannot be read.
  virtual std::optional<ClipboardContent> save() = 0;
  // Puts every saved format back at once.
  virtual void restore(const ClipboardContent& content) = 0;

  // Waits until another program has fetched the text written last (it has pasted it), at most
  // `at_most`, and gives whether it did; nothing, at once, when this clipboard cannot tell.
  virtual std::optional<bool> wait_for_paste(std::chrono::milliseconds at_most) {
    (void)at_most;
    return std::nullopt;
  }
};

}  // namespace quenderlin::input
