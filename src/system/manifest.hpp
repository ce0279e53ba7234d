#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/updater.hpp"

namespace quenderlin::system {

// The manifest body is not JSON (UTF-8 included) or not a JSON object.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A manifest member as text: a string as it is, a whole number in decimal, null as empty text,
// any other value in its compact JSON form; then trimmed of ASCII white space at both ends.
std::string manifest_text(const nlohmann::ordered_json& member);

// Reads a manifest body. Gives the update record when "version" and "url" are non-empty and the
// version is newer than running_version, nothing when the slot must be emptied; throws
// ManifestError when the body cannot be read at all.
std::optional<UpdateInfo> read_manifest(std::string_view body, std::string_view running_version);

}  // namespace quenderlin::system
