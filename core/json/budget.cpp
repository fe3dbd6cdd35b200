/*
 * Keeps one current budget per thread: each constructor makes itself current, remembering the
 * budget it hides, and its destructor restores that one, so nested budgets end innermost first.
 */
#include "core/json/budget.hpp"

#include <string>

namespace vormell::json {

namespace {
constinit thread_local BuildBudget* current_budget = nullptr;
}  // namespace

BuildBudget::BuildBudget(std::size_t bytes) noexcept : bytes_(bytes), outer_(current_budget) {
  current_budget = this;
}

BuildBudget::~BuildBudget() { current_budget = outer_; }

BuildBudget* BuildBudget::current() noexcept { return current_budget; }

JsonError over_budget() {
  const BuildBudget* budget = BuildBudget::current();
  // Whole MiB, rounded down; 0 when no budget is current.
  const std::size_t mib = budget ? budget->bytes() >> 20 : 0;
  return JsonError{JsonErrorCode::OverBudget, "reading needs more than " + std::to_string(mib) + " MiB of memory"};
}

}  // namespace vormell::json
