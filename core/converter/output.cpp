#include "core/converter/output.hpp"

#include <algorithm>

#include "core/base/cancel.hpp"
#include "core/base/unicode.hpp"
#include "core/json/write.hpp"
#include "core/schema/record.hpp"

namespace vormell::converter {

namespace {

bool is_empty(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return true;
    case json::Kind::String: return unicode::is_blank(v.as_string());
    case json::Kind::Array: return v.as_array().empty();
    case json::Kind::Object: return v.as_object().empty();
    default: return false;
  }
}

// Looks at the call's cancellation every few thousand values, and stops at
// once when it was cancelled.
class Pruner {
 public:
  void prune(json::Value& v) {
    if (stopped_ || (stopped_ = cancelled_at(++seen_))) return;
    if (v.is_array()) {
      json::Array& items = v.as_array();
      for (json::Value& item : items) prune(item);
      items.erase(std::remove_if(items.begin(), items.end(), is_empty), items.end());
    } else if (v.is_object()) {
      auto& entries = v.as_object().entries();
      for (json::Entry& e : entries) prune(e.value);
      // Removing keeps the remaining keys in their order.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [](const json::Entry& e) { return is_empty(e.value); }),
                    entries.end());
    }
  }
  bool stopped() const { return stopped_; }

 private:
  std::size_t seen_ = 0;
  bool stopped_ = false;
};

}  // namespace

json::Value prune_empty_values(json::Value value) {
  Pruner pruner;
  pruner.prune(value);
  // A cancelled call's result is thrown away: nothing of it is worth printing.
  if (pruner.stopped()) return json::Value();
  return value;
}

std::string to_pretty_json(const json::Value& value) { return json::to_pretty(value); }

Result<std::string> sheet_json(const schema::SdsRoot& sheet) {
  std::string out;
  const bool wrote = schema::write_printed(sheet, out);
  // The printed writer stops in a long list only when the call is cancelled,
  // and a call's cancellation never goes back: looked at after it, the
  // cancellation says whether the text may have stopped short.
  if (cancelled()) return fail(ConvertError::cancelled());
  if (!wrote) out = "{}";
  return out;
}

}  // namespace vormell::converter
