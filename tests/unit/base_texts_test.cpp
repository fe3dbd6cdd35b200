// The containers of long outputs: the warnings of a call, kept in few
// blocks, and a text written in pieces that its reader frees one by one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/pieced_text.hpp"
#include "core/base/warnings.hpp"

namespace vormell {
namespace {

std::vector<std::string> strings(const Warnings& list) { return {list.begin(), list.end()}; }

TEST(Warnings, TextsStayWhereTheyAreThroughMovesAppendsAndCopies) {
  const std::string long_text(3 << 20, 'x');  // larger than any block
  Warnings first{"a", "", "日本語"};
  Warnings second;
  for (int i = 0; i < 20000; ++i) second.push_back("warning " + std::to_string(i));
  second.push_back(long_text);
  const std::string_view seen = second[123];

  first.append(std::move(second));
  first.push_back("last");
  Warnings moved = std::move(first);
  EXPECT_EQ(seen, "warning 123");  // the view still reads: the block moved with the list
  ASSERT_EQ(moved.size(), 3u + 20001u + 1u);
  EXPECT_EQ(moved[0], "a");
  EXPECT_EQ(moved[1], "");
  EXPECT_EQ(moved[2], "日本語");
  EXPECT_EQ(moved[3 + 19999], "warning 19999");
  EXPECT_EQ(moved[3 + 20000], long_text);
  EXPECT_EQ(moved.back(), "last");

  Warnings copy = moved;
  moved = Warnings{"gone"};
  EXPECT_EQ(copy.size(), 20005u);
  EXPECT_EQ(copy[3 + 20000], long_text);
  EXPECT_EQ(copy, (std::vector<std::string>(strings(copy))));

  Warnings empty;
  empty.append(Warnings{"taken whole"});
  EXPECT_EQ(empty, std::vector<std::string>{"taken whole"});
  empty.append(Warnings{});
  EXPECT_EQ(empty, std::vector<std::string>{"taken whole"});
}

TEST(PiecedText, WritesWholeAppendsIntoPiecesAndFreesThemOneByOne) {
  PiecedText text;
  EXPECT_EQ(text.piece_count(), 0u);
  EXPECT_EQ(text.str(), "");

  std::string expected;
  const std::string big(40 << 20, 'b');  // more than the largest piece
  for (int i = 0; i < 200000; ++i) {
    const std::string part = ",\n    \"warning " + std::to_string(i) + " — 日本語\"";
    text.append(part);
    expected += part;
    if (i == 150000) {
      text.append(big);
      expected += big;
    }
  }
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_EQ(text.str(), expected);
  ASSERT_GT(text.piece_count(), 5u);

  // No append is split: every piece ends where one ended.
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.piece_count(); ++i) {
    const std::string_view piece = text.piece(i);
    EXPECT_EQ(piece, std::string_view(expected).substr(at, piece.size())) << i;
    at += piece.size();
    const std::string_view rest = std::string_view(expected).substr(at);
    EXPECT_TRUE(rest.empty() || rest.starts_with(",\n    \"warning ") || rest.starts_with("bbbb")) << i;
  }

  const std::size_t first = text.piece(0).size();
  text.release(0);
  EXPECT_EQ(text.piece(0), "");
  EXPECT_EQ(text.size(), expected.size() - first);
  EXPECT_EQ(text.str(), expected.substr(first));

  PiecedText taken = std::move(text);
  EXPECT_EQ(text.piece_count(), 0u);
  EXPECT_EQ(taken.str(), expected.substr(first));
  taken.append("!");  // after a release the text goes on at its end
  EXPECT_TRUE(taken.str().ends_with("日本語\"!"));
}

}  // namespace
}  // namespace vormell
