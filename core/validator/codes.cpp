/*
 * Checks CAS numbers by format and check digit, and looks up hazard and precautionary codes in
 * sorted tables by binary search; a compile-time assertion keeps the tables in the order that
 * search needs.
 */
#include "core/validator/codes.hpp"

#include <algorithm>

#include "core/base/unicode.hpp"
#include "core/validator/tables.hpp"

namespace vormell::validator {
namespace {

template <std::size_t N>
constexpr bool ascending(const std::array<std::string_view, N>& table) {
  for (std::size_t i = 1; i < N; ++i) {
    // Strict less-than, so a duplicate entry fails the assertion too.
    if (!(table[i - 1] < table[i])) return false;
  }
  return true;
}
static_assert(ascending(kHazardCodes) && ascending(kPrecautionaryCodes),
              "the code tables are searched by bisection");

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view code) noexcept {
  return std::binary_search(table.begin(), table.end(), code);
}

bool all_digits(std::string_view s) noexcept {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CasCheck check_cas(std::string_view text) noexcept {
  const std::size_t h1 = text.find('-');
  if (h1 == std::string_view::npos) return {CasCheck::Kind::BadFormat};
  // Exactly two hyphens: a missing second one or any third one is a format error.
  const std::size_t h2 = text.find('-', h1 + 1);
  if (h2 == std::string_view::npos || text.find('-', h2 + 1) != std::string_view::npos)
    return {CasCheck::Kind::BadFormat};
  const std::string_view first = text.substr(0, h1);
  const std::string_view second = text.substr(h1 + 1, h2 - h1 - 1);
  const std::string_view check = text.substr(h2 + 1);
  if (first.size() < 2 || first.size() > 7 || second.size() != 2 || check.size() != 1 ||
      !all_digits(first) || !all_digits(second) || !all_digits(check))
    return {CasCheck::Kind::BadFormat};
  // Weights 1, 2, 3, ... from the rightmost digit before the check digit.
  std::uint32_t sum = 0, weight = 1;
  // For 7732-18-5: "18" read right to left gives 8*1 + 1*2 = 10, then "7732" gives 2*3 + 3*4 + 7*5
  // + 7*6 = 95; the sum 105 mod 10 is 5, which matches the check digit.
  for (std::string_view group : {second, first}) {
    for (auto it = group.rbegin(); it != group.rend(); ++it) sum += weight++ * static_cast<std::uint32_t>(*it - '0');
  }
  const std::uint32_t expected = sum % 10;
  // On a mismatch the computed digit is returned, so a message can show the right one.
  if (static_cast<std::uint32_t>(check[0] - '0') == expected) return {CasCheck::Kind::Valid};
  return {CasCheck::Kind::CheckDigitMismatch, expected};
}

bool is_valid_cas(std::string_view text) noexcept { return check_cas(text).valid(); }

bool is_known_hazard_code(std::string_view code) noexcept { return in_table(kHazardCodes, code); }

bool is_known_precautionary_code(std::string_view code) noexcept {
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = code.find('+', start);
    const std::string_view part =
        code.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // Returns false at the first part not in the table; a code with no + is checked whole as one
    // part.
    if (!in_table(kPrecautionaryCodes, unicode::trim(part))) return false;
    if (plus == std::string_view::npos) return true;
    start = plus + 1;
  }
}

}  // namespace vormell::validator
