// The character set of an HTML document from outside, and its bytes read
// in it, as a browser would find it before parsing.
#pragma once

#include <string>
#include <string_view>

namespace vormell::extractor {

// The label of the set that `html` declares: a byte-order mark, else the
// charset parameter of `content_type` (an HTTP Content-Type value, may be
// empty), else a <meta charset> or <meta http-equiv="Content-Type"> in the
// first 1024 bytes. Declarations of sets not known here are passed over;
// empty when none is left, which means UTF-8.
std::string declared_html_charset(std::string_view html, std::string_view content_type);

// `html` as UTF-8 in its declared set, without a byte-order mark; bytes that
// do not fit the set become U+FFFD.
std::string decode_html(std::string_view html, std::string_view content_type);

// The charset parameter of a Content-Type value, as written; empty without one.
std::string content_type_charset(std::string_view content_type);

// The media type of a Content-Type value, lower-cased, without parameters.
std::string media_type_of(std::string_view content_type);

}  // namespace vormell::extractor
