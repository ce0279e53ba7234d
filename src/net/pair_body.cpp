/*
 * Sorts a pairing request's body into a PairBody kind and extracts the code as text and the key as
 * JSON.
 */
#include "net/pair_body.hpp"

#include "base/json_reader.hpp"
#include "base/json_reader.hpp"

namespace quenderlin::net {
namespace {

// Six-digit codes are ASCII digits only, so no text made here for a non-code value can match.
std::string candidate_text(const base::Json* code) {
  if (code == nullptr) return {};
  if (code->is_string()) return code->get<std::string>();
  // Tested before the signed case, which also accepts unsigned values and would turn those above
  // the int64 range negative. The number 123456 becomes "123456".
  if (code->is_number_unsigned()) return std::to_string(code->get<std::uint64_t>());
  if (code->is_number_integer()) return std::to_string(code->get<std::int64_t>());
  return "not a code: " + base::to_json(*code);
}

}  // namespace

PairBody parse_pair_body(const std::string& body) {
  using Kind = PairBody::Kind;
  base::Json obj = base::Json::object();
  // An empty body counts as {} and so ends as no_key, not bad_json.
  if (!body.empty()) {
    obj = base::read_json(body);
    if (obj.is_discarded()) return {Kind::bad_json, {}, {}};
  }
  if (!obj.is_object()) return {Kind::unanswered, {}, {}};
  const base::Json* eph_pub = base::member(obj, "eph_pub");
  if (!base::is_given(eph_pub)) return {Kind::no_key, {}, {}};
  return {Kind::ok, candidate_text(base::member(obj, "code")), *eph_pub};
}

}  // namespace quenderlin::net
