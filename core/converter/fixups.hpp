// Repairs of the model's data sheet made before anything checks it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/schema/root.hpp"

namespace vormell::converter {

// The trimmed, non-empty pieces of `text` between line breaks, commas and
// semicolons, in order.
std::vector<std::string> split_list_pieces(std::string_view text);

// A composition item's CAS list that joins several numbers in one text is
// rewritten one number per text; a list without a separator stays as it is.
void split_joined_cas_numbers(schema::SdsRoot& sheet);

// A data sheet without section 2 gets a minimal one ("N/A" signal word), so
// every converted file has it.
void default_hazard_identification(schema::SdsRoot& sheet);

}  // namespace vormell::converter
