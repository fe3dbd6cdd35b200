// One reading step of an extraction, run so that an exception thrown inside
// it (by a library, or by running out of memory) becomes the step's error
// instead of leaving the call.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "core/base/error.hpp"

namespace vormell::extractor {

template <class F>
auto guarded_step(std::string_view step, F&& run) noexcept -> decltype(run()) {
  try {
    return run();
  } catch (const std::exception& e) {
    try {
      return fail(ConvertError::extraction(std::string(step) + " failed unexpectedly: " + e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      return fail(ConvertError::extraction(std::string(step) + " failed unexpectedly"));
    } catch (...) {
    }
  }
  // Not even the error text could be built.
  return fail(ConvertError{ErrorKind::Extraction, {}});
}

}  // namespace vormell::extractor
