#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/validator/text_index.hpp"

namespace vormell::validator {
namespace {

bool by_memmem(std::string_view text, std::string_view part) {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

using namespace std::string_literals;

// Where a search over sorted suffixes goes wrong: at the ends of the text, at
// a suffix that ends inside the part, on bytes above 0x7F (signed and
// unsigned order disagree there) and on runs that differ in length only.
TEST(TextIndex, EdgeCases) {
  const struct {
    std::string text;
    std::string part;
    bool found;
  } cases[] = {
      {"", "", true},
      {"", "a", false},
      {"a", "", true},
      {"a", "a", true},
      {"a", "aa", false},  // longer than the text
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"abc", "a", true},    // the first byte
      {"abc", "c", true},    // the last byte
      {"abc", "bcd", false}, // runs off the end
      {"abc", "ac", false},
      {"aaaa", "aaaa", true},
      {"aaaa", "aaaaa", false},
      {"abababab", "babab", true},
      {"abababab", "bb", false},
      {"mississippi", "issip", true},
      {"mississippi", "issis", true},
      {"mississippi", "ssippi", true},
      {"mississippi", "sippis", false},
      {"mississippi", "ppi", true},
      {"mississippi", "ippi", true},
      {"mississippi", "i", true},
      {"mississippi", "mississippi!", false},
      {"\x7F\x80\xFF"s, "\x80\xFF"s, true},
      {"\x7F\x80\xFF"s, "\xFF"s, true},
      {"\x7F\x80\xFF"s, "\xFF\x7F"s, false},
      {"a\xFF" "b\x01" "b"s, "\x01" "b"s, true},
      {"a\0b\0c"s, "\0c"s, true},
      {"a\0b\0c"s, "\0\0"s, false},
      {"\0\0\0"s, "\0\0\0"s, true},
      {"エタノール 64-17-5", "ノール", true},
      {"エタノール 64-17-5", "\xE3\x83", true},       // a character's first bytes
      {"エタノール 64-17-5", "\xAB 6", true},         // its last byte and the next
      {"エタノール", "メタノール", false},
      {"64-17-5", "64－17－5", false},
      // Texts that repeat: written twice, one byte run, a period of three.
      {"acetone;acetone;", "one;acetone;", true},
      {"acetone;acetone;", "acetone;acetone;a", false},
      {"acetone;acetone;", ";;", false},
      {"zzzzzzzzzzzz", "zzzzzzzzzzzz", true},
      {"zzzzzzzzzzzz", "zzzzzzzzzzzzz", false},
      {"zzzzzzzzzzzz", "zzzzzzzzzzzy", false},
      {"abcabcabcabc", "cabcabca", true},
      {"abcabcabcabc", "cabcabcabcabc", false},
      {"abcabcabcabc", "abcabd", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(by_memmem(c.text, c.part), c.found) << "the case itself: " << c.part << " in " << c.text;
    EXPECT_EQ(TextIndex(c.text).contains(c.part), c.found) << c.part << " in " << c.text;
  }
}

// Texts of few distinct pieces, so that suffixes share long prefixes and
// repeats of every length occur, with pieces of multi-byte UTF-8, and texts
// that are one long repeat (one text written twice, one byte, a period of
// three): every substring is found, and random parts, most of them absent,
// are answered as memmem answers them.
TEST(TextIndex, AgreesWithMemmem) {
  const std::string pieces[] = {"a", "b", "ab", "酸", "素", "\xFF", "\0"s, " ", "-"};
  std::mt19937 random(20261216);
  const auto text_of = [&](std::size_t pieces_count) {
    std::string text;
    for (std::size_t i = 0; i < pieces_count; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  const auto period_of_three = [](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += "ab\xFF"[i % 3];
    return text;
  };
  for (std::size_t length : {1, 2, 5, 17, 64, 300, 4000}) {
    for (int round = 0; round < 6; ++round) {
      std::string text;
      switch (round) {
        case 3: text = std::string(length, 'a'); break;
        case 4:
          text = text_of(length / 2 + 1);
          text += text;
          break;
        case 5: text = period_of_three(length); break;
        default: text = text_of(length); break;
      }
      const TextIndex index(text);
      if (text.size() <= 80) {
        for (std::size_t at = 0; at <= text.size(); ++at)
          for (std::size_t size = 0; at + size <= text.size(); ++size)
            ASSERT_TRUE(index.contains(std::string_view(text).substr(at, size))) << at << "+" << size << " of " << text;
      }
      for (int q = 0; q < 2000; ++q) {
        const std::string part = q % 2 ? text_of(1 + random() % 12)
                                       : text.substr(random() % text.size(), random() % 12) + pieces[random() % 4];
        ASSERT_EQ(index.contains(part), by_memmem(text, part)) << part << " in " << text;
      }
    }
  }
}

// A call cancelled before its index is built, or while it is sorted, gets
// no index: what it is asked until it gives up is still answered right, and
// its text may be freed at once while the sort it left goes on.
TEST(TextIndex, CancelledWhileBuilt) {
  std::mt19937 random(20261217);
  for (const bool while_sorted : {false, true}) {
    Cancellation call;
    const CancellationScope scope(&call);
    // Long enough that its sort takes a good part of a second.
    std::string text(while_sorted ? 8'000'000 : 0, ' ');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    text += " mississippi";
    std::thread canceller;
    if (while_sorted) {
      canceller = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        call.cancel();
      });
    } else {
      call.cancel();
    }
    {
      const TextIndex index(text);
      if (canceller.joinable()) canceller.join();
      for (const char* part : {"ssi", "ppi", " m", "i", "spi", "mississippi!", ""})
        EXPECT_EQ(index.contains(part), by_memmem(text, part)) << part << (while_sorted ? " while sorted" : "");
    }
    text.clear();
    text.shrink_to_fit();
  }
}

// A sought text answers by scanning at first and from its index later; the
// answers must not change where it switches.
TEST(SoughtText, AnswersTheSameBeforeAndAfterItIsIndexed) {
  const std::string text = "酸素 oxygen 7782-44-7, (R)-limonene ÿ\0end"s;
  const std::string parts[] = {"", "酸素", "oxygen", "7782-44-7", "7782-44-8", "(r)", "(R)-limonene ÿ",
                               "end", "d", "\0"s, "x", text, text + "!"};
  SoughtText sought(text);
  for (int round = 0; round < 400; ++round) {
    for (const std::string& part : parts)
      ASSERT_EQ(sought.contains(part), by_memmem(text, part)) << part << " in round " << round;
  }
}

}  // namespace
}  // namespace vormell::validator
