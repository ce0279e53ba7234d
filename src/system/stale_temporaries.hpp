#pragma once

#include <chrono>
#include <filesystem>

namespace quenderlin::sys {

// A writer that is killed between creating its temporary file and renaming it over the target
// leaves that file behind, with whatever it had written (a secret, say). Leftovers older than
// this cannot belong to a writer still at work.
inline constexpr std::chrono::seconds STALE_TEMPORARY_AGE{60};

// Removes the leftover temporaries of `target` (".<name>.XXXXXX" beside it) that were last
// written more than STALE_TEMPORARY_AGE ago. What cannot be listed or removed stays; only a
// failed allocation throws.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace quenderlin::sys
