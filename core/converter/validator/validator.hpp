// Checks of a data sheet's content, as warning texts.
#pragma once

#include <string>
#include <vector>

#include "core/schema/root.hpp"

namespace vormell::converter {

// Warnings in their fixed order; never fails and changes nothing.
std::vector<std::string> validate_datasheet(const schema::SdsRoot& sheet);

}  // namespace vormell::converter
