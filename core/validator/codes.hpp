// CAS Registry Numbers and the GHS code tables: whether a text is a
// well-formed CAS number with the right check digit, and whether a text is a
// known hazard or precautionary code. Pure functions; texts are taken as
// given (callers that accept lower case upper-case first).
#pragma once

#include <cstdint>
#include <string_view>

namespace vormell::validator {

struct CasCheck {
  enum class Kind : std::uint8_t { Valid, BadFormat, CheckDigitMismatch };
  Kind kind;
  std::uint32_t expected = 0;  // the computed digit, for CheckDigitMismatch

  bool valid() const { return kind == Kind::Valid; }
  friend bool operator==(const CasCheck&, const CasCheck&) = default;
};

// Three hyphen-joined groups of 2-7, 2 and 1 ASCII digits whose last digit
// is the weighted digit sum mod 10; nothing is trimmed.
CasCheck check_cas(std::string_view text) noexcept;
bool is_valid_cas(std::string_view text) noexcept;

// Exactly one entry of the hazard-statement table.
bool is_known_hazard_code(std::string_view code) noexcept;

// Every "+"-separated part, trimmed of white space, an entry of the
// precautionary-statement table.
bool is_known_precautionary_code(std::string_view code) noexcept;

}  // namespace vormell::validator
