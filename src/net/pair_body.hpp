#pragma once

#include <optional>
#include <string>

#include "base/json_writer.hpp"

namespace quenderlin::net {

// What a POST /pair body holds.
struct PairBody {
  enum class Kind {
    ok,
    bad_json,    // not JSON: 400 "bad json"
    no_key,      // "eph_pub" not given: 400 "pairing upgrade required"
    unanswered,  // JSON but not an object: no answer
  };
  Kind kind;
  std::string code;    // the candidate for try_code
  base::Json eph_pub;  // the phone key as sent; sealing refuses anything but hexadecimal text
};

// The code is the string as sent; an integer is taken as its decimal text, so 123456 can pair;
// any other value (and an absent code, which is the empty text) never matches a code.
PairBody parse_pair_body(const std::string& body);

}  // namespace quenderlin::net
