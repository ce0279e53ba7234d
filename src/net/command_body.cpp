#include "net/command_body.hpp"

#include "net/given.hpp"
#include "net/json_reader.hpp"

namespace quenderlin::net {

Command parse_command(const std::string& plaintext) {
  using Kind = Command::Kind;
  Json obj = Json::object();
  if (!plaintext.empty()) {
    obj = read_json(plaintext);
    if (obj.is_discarded()) return {Kind::bad_json, {}};
  }
  if (!obj.is_object()) return {Kind::unanswered, {}};
  if (const Json* key = member(obj, "key"); is_given(key)) {
    if (!key->is_string()) return {Kind::unanswered, {}};
    return {Kind::key, key->get<std::string>()};
  }
  if (const Json* text = member(obj, "text"); is_given(text)) {
    if (!text->is_string()) return {Kind::unanswered, {}};
    return {Kind::text, text->get<std::string>()};
  }
  return {Kind::nothing, {}};
}

}  // namespace quenderlin::net
