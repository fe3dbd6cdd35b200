/*
 * Turns value trees into text. write_compact and write_pretty recurse through arrays and objects
 * and hand each scalar to write_scalar, which uses the float and string forms of text.hpp. Members
 * are written in the object's stored key order, which is ascending byte order. Each nesting level
 * of the tree adds one level of recursion.
 */
#include "core/json/write.hpp"

#include <cmath>

#include "core/json/text.hpp"

namespace vormell::json {

namespace {

void write_scalar(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::Signed: out += std::to_string(v.as_signed()); break;
    case Kind::Unsigned: out += std::to_string(v.as_unsigned()); break;
    case Kind::Float:
      // JSON has no NaN or infinity, so non-finite floats are written as null.
      if (std::isfinite(v.as_float())) {
        append_float(out, v.as_float());
      } else {
        out += "null";
      }
      break;
    case Kind::String: append_quoted(out, v.as_string()); break;
    // Both writers handle containers before they get here, so these cases write nothing.
    case Kind::Array:
    case Kind::Object: break;
  }
}

}  // namespace

void write_pretty(const Value& v, std::string& out, std::size_t depth) {
  // Each line break is followed by two spaces per level, so an element at depth 1 starts with a
  // newline and two spaces.
  auto newline = [&](std::size_t level) {
    out += '\n';
    out.append(level * 2, ' ');
  };
  if (v.is_array()) {
    const Array& a = v.as_array();
    // An empty container stays on one line, without the line breaks around its brackets.
    if (a.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i) out += ',';
      newline(depth + 1);
      write_pretty(a[i], out, depth + 1);
    }
    // The closing bracket goes on its own line at the container's level, so [1] at depth 0 gives
    // "[", "  1", "]" on three lines.
    newline(depth);
    out += ']';
  } else if (v.is_object()) {
    const auto& es = v.as_object().entries();
    if (es.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (std::size_t i = 0; i < es.size(); ++i) {
      if (i) out += ',';
      newline(depth + 1);
      append_quoted(out, es[i].key);
      // The printed layout puts a space after the colon; the compact form does not.
      out += ": ";
      write_pretty(es[i].value, out, depth + 1);
    }
    newline(depth);
    out += '}';
  } else {
    write_scalar(v, out);
  }
}


void write_compact(const Value& v, std::string& out) {
  if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const Value& e : v.as_array()) {
      if (!first) out += ',';
      first = false;
      write_compact(e, out);
    }
    out += ']';
  } else if (v.is_object()) {
    out += '{';
    bool first = true;
    for (const Entry& e : v.as_object().entries()) {
      if (!first) out += ',';
      first = false;
      append_quoted(out, e.key);
      // Compact text has no blanks at all, so [1,{"a":null}] comes out exactly so.
      out += ':';
      write_compact(e.value, out);
    }
    out += '}';
  } else {
    write_scalar(v, out);
  }
}

std::string to_compact(const Value& value) {
  std::string out;
  write_compact(value, out);
  return out;
}

std::string to_pretty(const Value& value) {
  std::string out;
  write_pretty(value, out, 0);
  return out;
}

}  // namespace vormell::json
