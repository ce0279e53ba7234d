#include "net/command_body.hpp"

#include "base/json_reader.hpp"
#include "base/json_reader.hpp"

namespace quenderlin::net {

Command parse_command(const std::string& plaintext) {
  using Kind = Command::Kind;
  base::Json obj = base::Json::object();
  if (!plaintext.empty()) {
    obj = base::read_json(plaintext);
    if (obj.is_discarded()) return {Kind::bad_json, {}};
  }
  if (!obj.is_object()) return {Kind::unanswered, {}};
  if (const base::Json* key = base::member(obj, "key"); base::is_given(key)) {
    if (!key->is_string()) return {Kind::unanswered, {}};
    return {Kind::key, key->get<std::string>()};
  }
  if (const base::Json* text = base::member(obj, "text"); base::is_given(text)) {
    if (!text->is_string()) return {Kind::unanswered, {}};
    return {Kind::text, text->get<std::string>()};
  }
  return {Kind::nothing, {}};
}

}  // namespace quenderlin::net
