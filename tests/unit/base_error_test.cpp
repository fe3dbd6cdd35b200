/*
 * Checks the text convert_error_message gives for each ConvertError kind: a fixed prefix, then the
 * detail exactly as given. This holds even for an empty, multi-line or padded detail, and for
 * llm_api with or without a status. A second test passes one error's message() as another's
 * detail, so both prefixes appear.
 */
#include <gtest/gtest.h>

#include "core/base/error.hpp"

namespace vormell {
namespace {

TEST(ConvertError, EveryKindRendersItsPrefixAndTheDetailUnchanged) {
  const struct {
    ConvertError error;
    const char* text;
  } cases[] = {
      {ConvertError::io("disk gone"), "IO error: disk gone"},
      {ConvertError::json("bad"), "JSON error: bad"},
      {ConvertError::http("timed out"), "HTTP error: timed out"},
      {ConvertError::extraction("x"), "Extraction failed: x"},
      {ConvertError::docx("x"), "DOCX error: x"},
      {ConvertError::unsupported_format("(no extension)"), "Unsupported file format: (no extension)"},
      {ConvertError::config("x"), "Configuration error: x"},
      {ConvertError::llm_api(401, "B"), "LLM API error: 401 - B"},
      {ConvertError::llm_parse("line 1\nline 2"), "LLM response parse error: line 1\nline 2"},
      {ConvertError::ocr_unavailable("x"), "PDF appears to be image-only (OCR unavailable): x"},
      {ConvertError::extraction(""), "Extraction failed: "},
      {ConvertError::llm_api("response body exceeds 64 MiB"), "LLM API error: response body exceeds 64 MiB"},
      {ConvertError::docx(" padded \n"), "DOCX error:  padded \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_error_message(c.error), c.text);
}

TEST(ConvertError, WrappedOcrFailureCarriesBothPrefixes) {
  const auto inner = ConvertError::extraction("pdftoppm produced no images");
  // inner.message() already begins "Extraction failed: ", and the OCR prefix is put in front of it
  // with nothing removed.
  const auto outer = ConvertError::ocr_unavailable(inner.message());
  EXPECT_EQ(outer.message(),
            "PDF appears to be image-only (OCR unavailable): Extraction failed: pdftoppm produced no images");
}

}  // namespace
}  // namespace vormell
