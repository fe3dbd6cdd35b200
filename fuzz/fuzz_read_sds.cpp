// Any text given to the data-sheet reader: it must answer with a sheet or an
// error, never crash, hang or exhaust the stack. Readable sheets are written
// back and must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json/cursor.hpp"
#include "core/json/write.hpp"
#include "core/schema/record_impl.hpp"
#include "core/schema/root.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto sheet = vormell::schema::read_sds(text);
  if (sheet) {
    std::string again = vormell::json::to_compact(vormell::schema::write(*sheet));
    if (!vormell::schema::read_sds(again)) std::abort();
  } else if (sheet.error().line == 0) {
    std::abort();  // every text-route error has a place
  }
  // The tree route over the same text.
  if (auto tree = vormell::json::parse(text)) {
    (void)vormell::schema::read<vormell::schema::Datasheet>(std::move(*tree));
  }
  return 0;
}
