/*
 * Keeps a restore token in a small file between runs. Loading reads a bounded regular file, drops
 * one final newline and checks the characters; storing applies the same check first, so whatever
 * it writes can be loaded again.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/atomic_file.hpp"
#include "input/remote_desktop_token.hpp"

namespace quenderlin::input {
namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// The whole content of a regular file of at most `limit` bytes, opened without following a
// symlink; empty when it is anything else.
std::string read_small_regular_file(const std::filesystem::path& file, std::size_t limit) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which fstat then turns
  // away.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  std::string content;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit) {
    // The spare byte exposes a file that grew after fstat: with limit 257, got reaches 258 and the
    // content is dropped.
    content.resize(limit + 1);
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == content.size()) break;
    }
    content.resize(got <= limit ? got : 0);
  }
  ::close(fd);
  return content;
}

}  // namespace

bool is_restore_token(std::string_view text) {
  return !text.empty() && text.size() <= MAX_RESTORE_TOKEN && std::all_of(text.begin(), text.end(), is_token_char);
}

std::string load_restore_token(const std::filesystem::path& file) noexcept {
  try {
    // Room for the newline: 256 characters and one more byte.
    std::string content = read_small_regular_file(file, MAX_RESTORE_TOKEN + 1);
    if (!content.empty() && content.back() == '\n') content.pop_back();
    return is_restore_token(content) ? content : std::string();
  } catch (...) {
    return {};
  }
}

void store_restore_token(const std::filesystem::path& file, const std::string& token) noexcept {
  try {
    // Any text that fails the check, not just an empty one, removes the file.
    if (is_restore_token(token)) {
      base::write_file_atomically(file, token + "\n");
    } else {
      ::unlink(file.c_str());
    }
  } catch (...) {
  }
}

}  // namespace quenderlin::input
