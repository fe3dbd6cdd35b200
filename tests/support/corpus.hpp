// The corpus of real suppliers' data sheets is not part of the repository.
// A test that needs it finds it through one setting, VORMELL_CORPUS (a
// relative value counts from the repository's root; unset, ../shared/corpus),
// and is skipped, naming that setting, where the folder is absent.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vormell::testing {

inline std::filesystem::path corpus_dir() {
  const std::filesystem::path root(VORMELL_SOURCE_DIR);
  const char* set = ::getenv("VORMELL_CORPUS");
  if (set && *set) return root / set;  // an absolute value replaces the root
  return root / ".." / "shared" / "corpus";
}

// Why a corpus test cannot run, or "" when it can.
inline std::string corpus_absence() {
  const std::filesystem::path dir = corpus_dir();
  if (std::filesystem::is_directory(dir)) return "";
  return "no corpus at " + dir.lexically_normal().string() +
         " (set VORMELL_CORPUS to the corpus folder to run this test)";
}

}  // namespace vormell::testing

// Ends the calling test as skipped, with the reason, where the corpus is absent.
#define VORMELL_SKIP_WITHOUT_CORPUS()                                                  \
  if (const std::string absence = ::vormell::testing::corpus_absence(); !absence.empty()) \
  GTEST_SKIP() << absence
