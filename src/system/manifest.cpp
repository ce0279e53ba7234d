#include "system/manifest.hpp"

#include <algorithm>

#include "base/json_reader.hpp"
#include "system/version_compare.hpp"

namespace quenderlin::system {
namespace {

using base::Json;

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(std::string text) {
  const auto first = std::find_if_not(text.begin(), text.end(), is_ascii_space);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), is_ascii_space).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string member_text(const base::Json& manifest, const char* name) {
  const auto it = manifest.find(name);
  return it == manifest.end() ? std::string() : manifest_text(*it);
}

// Nesting deeper than any real manifest is refused before parsing: copying and printing JSON
// values recurses once per level.
base::Json parse_object(std::string_view body) {
  if (base::nests_too_deep(body)) throw ManifestError("the update manifest nests too deeply");
  base::Json manifest = base::Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) throw ManifestError("the update manifest is not JSON");
  if (!manifest.is_object()) throw ManifestError("the update manifest is not a JSON object");
  return manifest;
}

}  // namespace

std::string manifest_text(const base::Json& member) {
  if (member.is_string()) return trim(member.get<std::string>());
  if (member.is_null()) return {};
  // Compact JSON: whole numbers in decimal, true/false, other values as JSON text. Strings
  // inside arrays or objects may hold any bytes that passed the UTF-8 check of the parser.
  return trim(member.dump(-1, ' ', false, base::Json::error_handler_t::replace));
}

std::optional<UpdateInfo> read_manifest(std::string_view body, std::string_view running_version) {
  const base::Json manifest = parse_object(body);
  UpdateInfo info;
  info.version = member_text(manifest, "version");
  info.url = member_text(manifest, "url");
  if (info.version.empty() || info.url.empty() || !is_newer(info.version, running_version)) return std::nullopt;
  info.sha256 = lower_ascii(member_text(manifest, "sha256"));
  if (const auto notes = manifest.find("notes"); notes != manifest.end()) info.notes = *notes;
  return info;
}

}  // namespace quenderlin::system
