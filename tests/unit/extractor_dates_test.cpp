/*
 * Checks the helpers that turn spreadsheet date values into text. Serial day numbers become ISO
 * dates and times in the 1900 and 1904 systems, and day counts become elapsed h:mm:ss. Number
 * format codes are sorted into number, date or duration, and cell formats are looked up by id to
 * choose between those renderings. ODS date and time strings are normalised. Each test drives one
 * function through a table of inputs and expected text, where empty text is a value the function
 * declines to render.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/extractor/dates.hpp"

namespace vormell::extractor {
namespace {

TEST(SerialDateText, DaysAndTimesInBothDateSystems) {
  const struct {
    double serial;
    bool date1904;
    const char* text;
  } cases[] = {
      {45292, false, "2024-01-01"},
      {45292.5, false, "2024-01-01T12:00:00"},
      {45292.999999, false, "2024-01-02"},  // to the nearest second
      {0.5, false, "12:00:00"},
      {0.75, true, "18:00:00"},
      {1, false, "1900-01-01"},
      {59, false, "1900-02-28"},
      {60, false, "1900-02-29"},  // the 1900 system counts a day the calendar lacks
      {61, false, "1900-03-01"},
      {43830, true, "2024-01-01"},
      {2958465, false, "9999-12-31"},
      {2958466, false, ""},
      {-1, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(serial_date_text(c.serial, c.date1904), c.text) << c.serial;
}

// 10.632060185185185 days is 918610 seconds: 918000 of them make 255 hours, and the other 610 make
// 10:10. Hours are not wrapped at 24, -0.0625 days is minus an hour and a half, and overflowing or
// NaN input gives empty text.
TEST(DurationText, ElapsedHoursMinutesAndSeconds) {
  const struct {
    double days;
    const char* text;
  } cases[] = {
      {10.632060185185185, "255:10:10"},
      {-0.0625, "-1:30:00"},
      {0, "0:00:00"},
      {0.4 / 86400, "0:00:00"},  // to the nearest second
      {-0.4 / 86400, "0:00:00"},  // no sign on nothing
      {1.5, "36:00:00"},
      {1e9, ""},
      {NAN, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(duration_text(c.days), c.text) << c.days;
}

// Quoted text, backslash escapes and bracketed colours or locales carry no tokens, so "\d0" stays
// a number. A bracketed h, m or s alone marks an elapsed duration. AM/PM and era letters mark a
// date.
TEST(FormatShows, TokensOutsideTextAndBrackets) {
  constexpr FormatShows kNumber = FormatShows::Number, kDate = FormatShows::Date, kDuration = FormatShows::Duration;
  const struct {
    const char* code;
    FormatShows shows;
  } cases[] = {
      {"yyyy-mm-dd", kDate},
      {"m/d/yy h:mm", kDate},
      {"[h]:mm:ss", kDuration},
      {"[hh]:mm:ss", kDuration},
      {"[mm]:ss.0", kDuration},
      {"[Red][s]", kDuration},
      {"\"[h]\" yyyy", kDate},
      {"[$-411]ggge\"\xE5\xB9\xB4\"m\"\xE6\x9C\x88\"d\"\xE6\x97\xA5\"", kDate},
      {"hh:mm AM/PM", kDate},
      {"General", kNumber},
      {"0.00", kNumber},
      {"0%", kNumber},
      {"0.00E+00", kNumber},
      {"#,##0 \"days\"", kNumber},
      {"[Red]#,##0", kNumber},
      {"\\d0", kNumber},
      {"_(* #,##0_)", kNumber},
      {"@", kNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(format_shows(c.code), c.shows) << c.code;
}

// The xf index is the position in add_cell_format order, so xf 2 names format 164. Built-in ids
// 14, 22 and 57 are dates, while 0 and 10 are not. Own formats are judged by format_shows.
TEST(DateFormats, CellFormatsByBuiltInOrOwnFormat) {
  DateFormats formats;
  formats.add_format(164, "yyyy/mm/dd");
  formats.add_format(165, "0.000");
  for (std::uint32_t id : {0u, 14u, 164u, 165u, 10u, 22u, 57u}) formats.add_cell_format(id);
  const char* texts[] = {"", "2024-01-01", "2024-01-01", "", "", "2024-01-01", "2024-01-01"};
  for (std::uint32_t xf = 0; xf < 7; ++xf) EXPECT_EQ(formats.date_text(45292, xf), texts[xf]) << xf;
  EXPECT_EQ(formats.date_text(45292, 99), "");  // no such cell format
}

// Serial 10.63 is 255 elapsed hours, but as a 1900-system date it is January 10th, with 255 - 240
// = 15 hours into that day. Built-in 46 is elapsed time; built-in 21 and the quoted "[h]" are not.
TEST(DateFormats, ElapsedTimeFormatsGiveDurations) {
  DateFormats formats;
  formats.add_format(164, "[h]:mm:ss");
  formats.add_format(165, "[mm]:ss");
  formats.add_format(166, "[s]");
  formats.add_format(167, "\"[h]\" yyyy");  // quoted: a date
  formats.add_format(168, "[Red][h]:mm");
  for (std::uint32_t id : {164u, 165u, 166u, 46u, 167u, 168u, 21u}) formats.add_cell_format(id);
  const char* texts[] = {"255:10:10", "255:10:10", "255:10:10", "255:10:10", "1900-01-10T15:10:10", "255:10:10", "1900-01-10T15:10:10"};
  for (std::uint32_t xf = 0; xf < 7; ++xf) EXPECT_EQ(formats.date_text(10.632060185185185, xf), texts[xf]) << xf;
}

// A midnight time is dropped from a date. An ODS duration of 24 hours or more, or one with a
// malformed fraction or an exponent, comes back unchanged. Fractional seconds are kept digit for
// digit.
TEST(OdsDateText, MidnightAndTimesOfDay) {
  EXPECT_EQ(ods_date_text("2024-01-01"), "2024-01-01");
  EXPECT_EQ(ods_date_text("2024-01-01T00:00:00"), "2024-01-01");
  EXPECT_EQ(ods_date_text("2024-01-01T12:00:00"), "2024-01-01T12:00:00");
  EXPECT_EQ(ods_time_text("PT12H00M00S"), "12:00:00");
  EXPECT_EQ(ods_time_text("PT7H5M9S"), "07:05:09");
  EXPECT_EQ(ods_time_text("PT36H00M00S"), "PT36H00M00S");  // a duration, not a time of day
  EXPECT_EQ(ods_time_text("PT12H00M00.5S"), "12:00:00.5");
  EXPECT_EQ(ods_time_text("PT10H10M10.123456S"), "10:10:10.123456");
  EXPECT_EQ(ods_time_text("PT10H10M10.S"), "PT10H10M10.S");
  EXPECT_EQ(ods_time_text("PT10H10M10.1e3S"), "PT10H10M10.1e3S");
}

}  // namespace
}  // namespace vormell::extractor
