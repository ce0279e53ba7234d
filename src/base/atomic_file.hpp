#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace quenderlin::base {

// Replaces `target` with `content` so that a crash or a full disk at any moment leaves either the
// old file or the whole new one: the bytes go to a new private (0600 on POSIX) temporary file in
// the same directory, are flushed to disk, and the temporary is renamed over the target.
// Throws std::system_error naming the failing step; the temporary is removed on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view content);

// A writer that is killed between creating its temporary file and renaming it over the target
// leaves that file behind, with whatever it had written (a secret, say). Leftovers older than
// this cannot belong to a writer still at work.
inline constexpr std::chrono::seconds STALE_TEMPORARY_AGE{60};

// Removes the leftover temporaries of `target` (".<name>.XXXXXX" beside it) that were last
// written more than STALE_TEMPORARY_AGE ago. What cannot be listed or removed stays; only a
// failed allocation throws.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace quenderlin::base
