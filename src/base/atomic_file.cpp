/*
 * Walks the target's directory, picks out entries named like its temporaries and deletes those
 * last written long enough ago, with error codes in place of exceptions for file system failures.
 */
#include "base/atomic_file.hpp"

#include <string>

namespace quenderlin::base {
namespace {

constexpr std::size_t TEMPLATE_CHARS = 6;  // the XXXXXX of mkostemp

bool is_temporary_of(const std::string& name, const std::string& prefix) {
  // For a target "key" the prefix is ".key.", so ".key.a1B2c3" (5 + 6 characters) matches and
  // ".key.old.a1B2c3" does not.
  return name.size() == prefix.size() + TEMPLATE_CHARS && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string prefix = "." + target.filename().string() + ".";
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temporary_of(it->path().filename().string(), prefix)) continue;
    // Kept apart from ec, which ends the loop: an entry that vanishes meanwhile is just skipped.
    std::error_code entry_ec;
    const auto written = it->last_write_time(entry_ec);
    if (!entry_ec && now - written > STALE_TEMPORARY_AGE) fs::remove(it->path(), entry_ec);
  }
}

}  // namespace quenderlin::base
