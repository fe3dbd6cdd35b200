/*
 * Builds indented JSON text in place: PrintedGroup opens an object or array, begin and end bracket
 * each member so one that wrote nothing is cut back off, and close erases the whole group when no
 * member stayed. tree_of_compact reparses writer text into a tree.
 */
#include "core/json/cursor.hpp"
#include "core/json/text.hpp"
#include "core/schema/record_impl.hpp"

namespace vormell::schema::detail {

json::Value tree_of_compact(std::string_view text) {
  auto tree = json::parse(text);
  return tree ? std::move(*tree) : json::Value();  // the writer's own text always reads
}

PrintedGroup::PrintedGroup(std::string& out, std::size_t depth, char open)
    : out_(out), depth_(depth), start_(out.size()) {
  out_ += open;
}

std::size_t PrintedGroup::begin(std::string_view key) {
  const std::size_t began = out_.size();
  if (any_) out_ += ',';
  new_line(depth_ + 1);
  if (!key.empty()) {
    json::append_quoted(out_, key);
    out_ += ": ";
  }
  return began;
}

void PrintedGroup::end(std::size_t began, bool wrote) {
  if (wrote) {
    any_ = true;
  } else {
    // Cuts back to before the comma and line break too, so a dropped member leaves no stray
    // separator.
    out_.resize(began);
  }
}

bool PrintedGroup::close(char end) {
  if (!any_) {
    // The opening character goes as well, and false tells the caller the group left nothing.
    out_.resize(start_);
    return false;
  }
  new_line(depth_);
  out_ += end;
  return true;
}

void PrintedGroup::new_line(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

}  // namespace vormell::schema::detail
