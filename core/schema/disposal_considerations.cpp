#include "core/schema/disposal_considerations.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::DisposalConsiderations);
