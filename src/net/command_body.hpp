#pragma once

#include <string>

namespace quenderlin::net {

// What the plaintext of a signed POST asks for.
struct Command {
  enum class Kind {
    key,         // press the named key (value)
    text,        // type the phrase (value)
    nothing,     // neither member given: 400 "no text or key"
    bad_json,    // not JSON: 400 "bad json"
    unanswered,  // JSON but not an object, or a given member of the wrong type: no answer
  };
  Kind kind;
  std::string value;
};

// Reads the command object; the empty plaintext is the empty object. A given "key" wins over
// "text", which is then not looked at.
Command parse_command(const std::string& plaintext);

}  // namespace quenderlin::net
