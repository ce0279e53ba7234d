#pragma once

#include <filesystem>
#include <string_view>

namespace quenderlin::sys {

// Replaces `target` with `content` so that a crash or a full disk at any moment leaves either the
// old file or the whole new one: the bytes go to a new private (0600 on POSIX) temporary file in
// the same directory, are flushed to disk, and the temporary is renamed over the target.
// Throws std::system_error naming the failing step; the temporary is removed on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace quenderlin::sys
