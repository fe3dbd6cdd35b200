#include "core/converter/validator/validator.hpp"

namespace vormell::converter {

// The checks come with the validation work; until then a sheet has none.
std::vector<std::string> validate_datasheet(const schema::SdsRoot&) { return {}; }

}  // namespace vormell::converter
