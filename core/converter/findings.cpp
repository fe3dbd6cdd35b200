#include "core/converter/routes.hpp"

namespace vormell::converter {

std::expected<std::string, std::string> validate_json(std::string_view) {
  return std::unexpected(std::string("data-sheet reading is not built yet"));
}

}  // namespace vormell::converter
