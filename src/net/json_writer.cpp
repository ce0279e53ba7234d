#include "net/json_writer.hpp"

#include "net/utf8.hpp"

#include <cstdint>
#include <cstdio>

namespace quenderlin::net {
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
      // next_code_point() has to move i past the whole sequence, since the continue skips the ++i
      // below.
      append_code_point(out, next_code_point(s, i));
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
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

void write_value(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ", ";
        first = false;
        write_string(out, key);
        out += ": ";
        write_value(out, member);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ", ";
        first = false;
        write_value(out, element);
      }
      out += ']';
      break;
    }
    case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
    default: out += v.dump(); break;  // numbers, booleans, null
  }
}

}  // namespace

std::string to_json(const Json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace quenderlin::net
