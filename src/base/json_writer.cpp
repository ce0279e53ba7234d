/*
 * Turns a JSON value into text by walking it with an explicit stack. Each round writes one value:
 * a container writes its opening bracket and is pushed, a scalar is written whole. The inner loop
 * then closes finished containers and picks the next member, until the stack is empty. Strings and
 * member names share one escaping routine.
 */
#include "base/json_writer.hpp"

#include "base/utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace quenderlin::base {
namespace {

void append_unit(std::string& out, std::uint32_t unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
  out += buf;
}

void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    append_unit(out, 0xD800 + (cp >> 10));
    append_unit(out, 0xDC00 + (cp & 0x3FF));
  } else {
    append_unit(out, cp);
  }
}

void write_string(std::string& out, const std::string& s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // The decoder moves i past the whole sequence itself, which is why ++i comes only after this
      // branch.
      append_code_point(out, next_code_point(s, i));
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          append_unit(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

bool is_container(const Json& v) { return v.is_object() || v.is_array(); }

void write_scalar(std::string& out, const Json& v) {
  if (v.is_string()) return write_string(out, v.get_ref<const std::string&>());
  out += v.dump();  // numbers, booleans, null
}

// An array or object being written, and its next member.
struct OpenContainer {
  // Points into the value being written, which must stay alive and unchanged until the walk ends.
  const Json* container;
  Json::const_iterator next;
  bool first;
};

// Writes with a stack of open containers instead of recursion, so that a value nested as deeply
// as the parser allows (a stored file, a body of a megabyte) cannot exhaust a thread's stack.
void write_value(std::string& out, const Json& root) {
  std::vector<OpenContainer> open;
  const Json* v = &root;
  while (v != nullptr) {
    if (is_container(*v)) {
      out += v->is_object() ? '{' : '[';
      open.push_back({v, v->cbegin(), true});
    } else {
      write_scalar(out, *v);
    }
    v = nullptr;
    // One pass may close several levels: after the 1 in [[1]] both arrays end here.
    while (v == nullptr && !open.empty()) {
      OpenContainer& top = open.back();
      if (top.next == top.container->cend()) {
        out += top.container->is_object() ? '}' : ']';
        open.pop_back();
        continue;
      }
      if (!top.first) out += ", ";
      top.first = false;
      if (top.container->is_object()) {
        write_string(out, top.next.key());
        out += ": ";
      }
      // Advancing before the member is written lets the parent resume at the following one once a
      // nested container has been closed. The reference top is not used after this, so the next
      // push may reallocate the stack.
      v = &*top.next++;
    }
  }
}

}  // namespace

std::string to_json(const Json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace quenderlin::base
