// Dates in workbooks. A spreadsheet keeps a date as a number (days since its
// epoch) and shows it as a date through the cell's number format; the text
// of such a cell is the ISO form of its date, which a reader of the text can
// know for a date, unlike 45292.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vormell::extractor {

// Whether built-in number format `id` shows a date or a time (the common
// ones and the East Asian ones).
bool is_date_format_id(std::uint32_t id) noexcept;

// What a number format code shows: a date or a time when it has a day,
// month, year, hour, minute or second token outside quoted text, escapes and
// bracketed colours, conditions and locales ("yyyy/m/d", "h:mm"); elapsed
// time when it has a bracketed hour, minute or second count ("[h]:mm:ss",
// "[mm]:ss"), whatever else it shows.
enum class FormatShows : std::uint8_t { Number, Date, Duration };
FormatShows format_shows(std::string_view code) noexcept;

// The text of a day count shown as elapsed time: hours, minutes and seconds
// to the nearest second, the hours as many as there are ("255:10:10",
// "-1:30:00"). Empty for a count too large to be a duration.
std::string duration_text(double days);

// The ISO text of a date serial: "2024-01-01" at midnight,
// "2024-01-01T12:00:00" otherwise, "12:00:00" for a time of day alone (a
// serial below 1), to the nearest second. Empty for a serial outside the
// years 1900 to 9999 (or from 1904 in the 1904 date system).
std::string serial_date_text(double serial, bool date1904);

// A workbook's cell formats, as far as dates go: its custom formats by id
// and its cell formats (XF) in order, each naming a format id.
class DateFormats {
 public:
  void add_format(std::uint32_t id, std::string_view code);
  void add_cell_format(std::uint32_t format_id) { xf_format_.push_back(format_id); }
  bool date1904 = false;

  // The text of a number cell in cell format `xf`: its duration when the
  // format shows elapsed time, its ISO date when it shows a date, else
  // empty (the caller writes the number).
  std::string date_text(double value, std::uint32_t xf) const;

 private:
  // What the format that cell format `xf` names shows.
  FormatShows shows(std::uint32_t xf) const noexcept;

  // The custom formats that show dates or durations, by id.
  std::vector<std::pair<std::uint32_t, FormatShows>> date_formats_;
  std::vector<std::uint32_t> xf_format_;
};

// OpenDocument values: a date-value without a time of day ("T00:00:00")
// loses it; a time-value duration of a time of day ("PT12H00M00S") becomes
// "12:00:00", its fraction of a second kept as written ("PT10H10M10.5S"
// gives "10:10:10.5"). Anything else stays as stored.
std::string ods_date_text(std::string_view date_value);
std::string ods_time_text(std::string_view time_value);

}  // namespace vormell::extractor
