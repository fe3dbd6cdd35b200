// Any text given as a model answer: reading it straight from the text must
// give a sheet only where reading its tree gives that same sheet with no
// section skipped, and the whole step must answer with a sheet or an error,
// never crash, hang or exhaust the stack.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json/write.hpp"
#include "core/llm/repair.hpp"
#include "core/llm/sections.hpp"
#include "tests/support/shown.hpp"

namespace {

std::string shown(const vormell::schema::SdsRoot& sheet) {
  return vormell::testing::shown(sheet);
}

// The dump of an answer that does not parse goes to a file of this
// process's own.
const std::string& dump_path() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_llm_answer." + std::to_string(::getpid()) + ".json")).string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string text = vormell::llm::strip_code_fences(raw);
  const auto direct = vormell::llm::read_answer_text(text);
  const auto tree = vormell::llm::read_answer_tree(text, dump_path());
  if (direct) {
    if (!tree || !tree->skipped.empty() || !direct->skipped.empty()) std::abort();
    if (shown(direct->sheet) != shown(tree->sheet)) std::abort();
  }
  // The whole step gives what the tree gives.
  const auto step = vormell::llm::parse_llm_sections(raw, dump_path());
  if (step.has_value() != tree.has_value()) std::abort();
  if (step ? shown(step->sheet) != shown(tree->sheet) || step->skipped != tree->skipped
           : step.error().message() != tree.error().message()) {
    std::abort();
  }
  return 0;
}
