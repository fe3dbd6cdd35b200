// Text in a legacy character set, turned into UTF-8 through iconv.
#pragma once

#include <string>
#include <string_view>

namespace vormell::charset {

// A converter from one character set to UTF-8. A byte the set does not
// define, or a sequence cut off by the end, becomes U+FFFD and the rest is
// read on. When this system's iconv does not know the set, the bytes are read
// as UTF-8 in the same lossy way.
class Decoder {
 public:
  // `iconv_name` is a name of our own choosing, never text from outside:
  // labels from documents go through `iconv_name_for_label` first.
  explicit Decoder(const std::string& iconv_name);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  std::string decode(std::string_view bytes);

 private:
  void* cd_;  // iconv_t
};

// The iconv name for a character-set label as web pages and HTTP headers
// write it (case and surrounding white space aside, with the common aliases),
// or empty for UTF-8 and for a label not known here. Only names from a fixed
// table ever come out, whatever the label holds.
std::string_view iconv_name_for_label(std::string_view label) noexcept;

// True when `label` names a character set known here, UTF-8 included.
bool is_known_label(std::string_view label) noexcept;

// `bytes` in the set `label` names; UTF-8 (lossy) for an unknown label.
std::string decode_labelled(std::string_view bytes, std::string_view label);

}  // namespace vormell::charset
