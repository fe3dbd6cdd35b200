/*
 * Turns spreadsheet number cells and OpenDocument values into date and time text. Workbook readers
 * fill DateFormats with custom format codes and with each cell format's format id in XF order; a
 * code is kept only when format_shows finds a date or duration in it. date_text looks up a cell's
 * XF and sends the value to serial_date_text or duration_text, or returns empty for a plain
 * number. serial_date_text measures the serial from its date system's epoch and formats the day
 * through civil_from_days.
 */
#include "core/extractor/dates.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/base/ascii.hpp"

namespace vormell::extractor {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Months count from March inside the era, so January and February get the next year on the last
  // line. Tracing z = 0: z becomes 719468, era 4, doe 135080, yoe 369, y 1969, doy 306, mp 10, d
  // 1, m 1, and y steps to 1970, giving 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// Serials from 61 on are measured from this day and those below 60 from the day after, while 60
// itself is handled apart: serial 1 gives 1900-01-01 and serial 61 gives 1900-03-01.
constexpr std::int64_t kDays1899_12_30 = -25569;  // the 1900 system's day 0, past its leap-year slip
constexpr std::int64_t kDays1899_12_31 = -25568;
constexpr std::int64_t kDays1904_01_01 = -24107;
constexpr double kLastSerial = 2958466;  // 10000-01-01 in the 1900 system
constexpr std::uint32_t kElapsedFormatId = 46;  // the built-in "[h]:mm:ss"

// Hundreds and above are dropped (123 gives "23"); every caller passes less than 100.
std::string two(unsigned v) {
  char b[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
  return b;
}

std::string time_text(std::int64_t seconds) {
  return two(static_cast<unsigned>(seconds / 3600)) + ":" + two(static_cast<unsigned>(seconds / 60 % 60)) + ":" +
         two(static_cast<unsigned>(seconds % 60));
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_date_format_id(std::uint32_t id) noexcept {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A quoted run jumps to its closing quote, and an escape or padding character skips the one after
// it. A bracket holding only h, m and s letters ends the scan as Duration; any other bracket is
// jumped over. An unclosed quote or bracket ends the scan with what came before it. "[Red]0.00"
// gives Number, "[h]:mm" Duration.
FormatShows format_shows(std::string_view code) noexcept {
  bool date = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = ascii::to_lower(code[i]);
    switch (c) {
      case '"': {
        const std::size_t close = code.find('"', i + 1);
        if (close == std::string_view::npos) return date ? FormatShows::Date : FormatShows::Number;
        i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is shown as it is, or pads
        break;
      case '[': {
        const std::size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) return date ? FormatShows::Date : FormatShows::Number;
        const std::string_view inside = code.substr(i + 1, close - i - 1);
        if (!inside.empty() && std::all_of(inside.begin(), inside.end(), [](char k) {
              const char l = ascii::to_lower(k);
              return l == 'h' || l == 'm' || l == 's';
            }))
          return FormatShows::Duration;
        i = close;
        break;
      }
      case 'g':
        // "General" is jumped over whole, so its g is not taken for an era; the loop's own step
        // passes its seventh character.
        if (ascii::equals_ignoring_case(code.substr(i, 7), "general")) {
          i += 6;
          break;
        }
        date = true;  // an era (Japanese calendars)
        break;
      case 'd':
      case 'm':
      case 'y':
      case 'h':
      case 's':
        date = true;
        break;
      default:
        break;
    }
  }
  return date ? FormatShows::Date : FormatShows::Number;
}

std::string duration_text(double days) {
  // Past this the seconds would not fit the count; no workbook means such a span.
  constexpr double kLongest = 1e9;
  if (!(std::fabs(days) < kLongest)) return {};
  const std::int64_t seconds = std::llround(std::fabs(days) * 86400.0);
  // The minus sign needs a nonzero rounded count: -0.0625 gives 5400 seconds and "-1:30:00", while
  // -0.000001 rounds to 0 and gives "0:00:00".
  std::string out = days < 0 && seconds != 0 ? "-" : "";
  out += std::to_string(seconds / 3600);
  out += ':';
  out += two(static_cast<unsigned>(seconds / 60 % 60));
  out += ':';
  out += two(static_cast<unsigned>(seconds % 60));
  return out;
}

std::string serial_date_text(double serial, bool date1904) {
  if (!(serial >= 0) || !(serial < kLastSerial)) return {};
  auto day = static_cast<std::int64_t>(std::floor(serial));
  // A fraction a hair below a whole day rounds to 86400 seconds and carries into the next day, so
  // 1.9999999 gives day 2 and no time.
  auto seconds = static_cast<std::int64_t>(std::llround((serial - static_cast<double>(day)) * 86400.0));
  if (seconds >= 86400) {
    ++day;
    seconds -= 86400;
  }
  if (day == 0) return time_text(seconds);
  std::string date;
  if (!date1904 && day == 60) {
    date = "1900-02-29";  // the day the 1900 system counts but the calendar lacks
  } else {
    // Example: 45292 in the 1900 system is 45292 - 25569 = 19723 days after 1970-01-01, which
    // civil_from_days turns into 2024-01-01.
    const std::int64_t base = date1904 ? kDays1904_01_01 : day < 60 ? kDays1899_12_31 : kDays1899_12_30;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(base + day, y, m, d);
    if (y > 9999) return {};
    if (y < 1900) return {};
    char b[32];
    std::snprintf(b, sizeof b, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    date = b;
  }
  if (seconds == 0) return date;
  return date + "T" + time_text(seconds);
}

void DateFormats::add_format(std::uint32_t id, std::string_view code) {
  if (const FormatShows what = format_shows(code); what != FormatShows::Number) date_formats_.emplace_back(id, what);
}

FormatShows DateFormats::shows(std::uint32_t xf) const noexcept {
  if (xf >= xf_format_.size()) return FormatShows::Number;
  const std::uint32_t id = xf_format_[xf];
  // Custom formats come first, and the earliest one added wins for a repeated id. A custom code
  // showing a number is not kept, so for an id below 164 the built-in table still decides.
  for (const auto& [format, what] : date_formats_)
    if (format == id) return what;
  if (id >= 164 || !is_date_format_id(id)) return FormatShows::Number;  // ids from 164 on are the workbook's own
  return id == kElapsedFormatId ? FormatShows::Duration : FormatShows::Date;
}


std::string DateFormats::date_text(double value, std::uint32_t xf) const {
  switch (shows(xf)) {
    case FormatShows::Number: break;
    case FormatShows::Date: return serial_date_text(value, date1904);
    case FormatShows::Duration: return duration_text(value);
  }
  return {};
}

std::string ods_date_text(std::string_view date_value) {
  // Only a ten-character date followed by a midnight time is cut: "2024-01-01T00:00:00.000" gives
  // "2024-01-01", while a midnight with a zone suffix stays as stored.
  for (std::string_view midnight : {"T00:00:00", "T00:00:00.0", "T00:00:00.00", "T00:00:00.000"}) {
    if (date_value.size() == 10 + midnight.size() && date_value.ends_with(midnight))
      return std::string(date_value.substr(0, 10));
  }
  return std::string(date_value);
}

std::string ods_time_text(std::string_view time_value) {
  // PT{h}H{m}M{s}S with whole numbers (the seconds perhaps with a fraction),
  // within one day.
  std::string_view v = time_value;
  if (!v.starts_with("PT") || !v.ends_with('S')) return std::string(time_value);
  v.remove_prefix(2);
  v.remove_suffix(1);
  const std::size_t h = v.find('H'), m = v.find('M');
  if (h == std::string_view::npos || m == std::string_view::npos || m < h) return std::string(time_value);
  const std::string_view hours = v.substr(0, h), minutes = v.substr(h + 1, m - h - 1);
  std::string_view secs = v.substr(m + 1), fraction;
  if (const std::size_t point = secs.find('.'); point != std::string_view::npos) {
    fraction = secs.substr(point + 1);
    secs = secs.substr(0, point);
    if (!all_digits(fraction)) return std::string(time_value);
  }
  // Each part has one or two digits, so the parses below always succeed. "PT10H10M10.5S" splits
  // into 10, 10, 10 and the fraction "5", giving "10:10:10.5".
  if (!all_digits(hours) || !all_digits(minutes) || !all_digits(secs) || hours.size() > 2 || minutes.size() > 2 ||
      secs.size() > 2)
    return std::string(time_value);
  unsigned hh = 0, mm = 0, ss = 0;
  std::from_chars(hours.data(), hours.data() + hours.size(), hh);
  std::from_chars(minutes.data(), minutes.data() + minutes.size(), mm);
  std::from_chars(secs.data(), secs.data() + secs.size(), ss);
  if (hh >= 24 || mm >= 60 || ss >= 60) return std::string(time_value);
  std::string out = time_text(hh * 3600 + mm * 60 + ss);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

}  // namespace vormell::extractor
