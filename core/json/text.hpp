// Texts the JSON layer makes of single values: the float form used in output
// and in messages, escaped strings, and the "found" texts of type errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vormell::json {

// Shortest round-trip digits; plain notation (".0" on whole values) while the
// decimal exponent lies in -5..15, else `1e+16` / `1.5e-7`. The caller deals
// with values that are not finite.
void append_float(std::string& out, double value);
std::string float_text(double value);

// A JSON string: only `"`, `\` and characters below U+0020 are escaped.
void append_quoted(std::string& out, std::string_view text);

// `text` between double quotes as messages show it: quotes, backslashes,
// controls and invisible format characters escaped ("\t", "\u{200b}").
std::string quoted_literal(std::string_view text);

// Names of found values in "invalid type: {found}, expected {expected}".
std::string found_string(std::string_view text);
std::string found_unsigned(std::uint64_t n);
std::string found_signed(std::int64_t n);
std::string found_float(double x);
std::string found_bool(bool b);
std::string found_text(const Value& value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);

}  // namespace vormell::json
