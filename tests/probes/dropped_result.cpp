// Must not compile: a conversion's result dropped on the floor. The ctest
// `dropped_result_fails_to_compile` compiles this file with the build's
// warning flags and passes only when the compiler refuses it for that reason.
#include "core/converter/pipeline.hpp"

void drop(const vormell::llm::LlmClient& client, const vormell::converter::ConvertOptions& options) {
  vormell::converter::convert_file("sheet.pdf", client, options);
}
