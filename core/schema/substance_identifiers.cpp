#include "core/schema/substance_identifiers.hpp"

#include "core/schema/record_impl.hpp"

VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiersSubstanceNames);
VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiersCommonName);
VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiersSubstanceIdentityCASno);
VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiersSubstanceIdentityOtherNo);
VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiersSubstanceIdentity);
VORMELL_INSTANTIATE_RECORD(vormell::schema::SubstanceIdentifiers);
