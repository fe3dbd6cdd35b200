#include <gtest/gtest.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "core/base/cancel.hpp"
#include "core/base/sanitizer.hpp"
#include "core/validator/text_index.hpp"

namespace vormell::validator {
namespace {

bool by_memmem(std::string_view text, std::string_view part) {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

// The process's address space in bytes, as /proc/self/status gives it.
[[maybe_unused]] std::size_t address_space_used() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  return 0;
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

std::string random_letters(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = static_cast<char>('a' + random() % 26);
  return text + " mississippi";
}

void expect_right_answers(const TextIndex& index, std::string_view text, const char* route) {
  for (const char* part : {"ssi", "ppi", " m", "i", "spi", "mississippi!", ""})
    EXPECT_EQ(index.contains(part), by_memmem(text, part)) << part << " " << route;
}

// Whether `holds` comes to hold within a deadline that only a fault reaches.
template <class Holds>
bool comes_to(Holds holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An index built on a thread of its own, for the call `call` when given.
std::future<TextIndex> build_on_thread(std::string_view text, const Cancellation* call) {
  return std::async(std::launch::async, [text, call] {
    const CancellationScope scope(call);
    return TextIndex(text);
  });
}

bool returned(std::future<TextIndex>& build) {
  return build.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

// A call cancelled before its index is built starts no sort. One cancelled
// while its sort is held returns at once, its sort still running; an index
// asked for meanwhile, by any call, scans rather than leave a second sort
// behind; and once the sort ends the count is back to none, the sort having
// read its own copy of a text freed before it started.
TEST(TextIndex, CancelledWhileBuilt) {
  const std::string kept = random_letters(1 << 20, 20261217);
  {
    Cancellation call;
    call.cancel();
    const CancellationScope scope(&call);
    const TextIndex index(kept);
    EXPECT_FALSE(index.indexed());
    EXPECT_EQ(sorts_running(), 0u);
    expect_right_answers(index, kept, "cancelled before");
  }

  auto text = std::make_unique<std::string>(kept);
  SortHold hold;
  Cancellation call;
  auto first = build_on_thread(*text, &call);
  ASSERT_TRUE(comes_to([] { return sorts_running() == 1; }));
  call.cancel();
  if (!returned(first)) {
    hold.release();
    FAIL() << "a cancelled call waits for the sort of its index";
  }
  const TextIndex cancelled = first.get();
  EXPECT_FALSE(cancelled.indexed());
  expect_right_answers(cancelled, *text, "cancelled while sorted");
  text.reset();
  EXPECT_EQ(sorts_running(), 1u);

  auto second = build_on_thread(kept, nullptr);
  if (!returned(second)) {
    hold.release();
    FAIL() << "an index asked for while a sort is left behind is sorted too";
  }
  const TextIndex meanwhile = second.get();
  EXPECT_FALSE(meanwhile.indexed());
  expect_right_answers(meanwhile, kept, "while a sort is left behind");
  EXPECT_EQ(sorts_running(), 1u);
  // A process forked meanwhile runs none of its parent's sorts: it indexes.
  EXPECT_EXIT(std::_Exit(TextIndex(kept).indexed() ? 0 : 1), testing::ExitedWithCode(0), "");

  hold.release();
  ASSERT_TRUE(comes_to([] { return sorts_running() == 0; }));
  const TextIndex after(kept);
  EXPECT_TRUE(after.indexed());
  expect_right_answers(after, kept, "once the sort left behind has ended");
}

// Two calls sort at once and both are cancelled: the first leaves its sort
// behind, the second, which may not, waits for its own and keeps its index.
TEST(TextIndex, OneSortLeftBehindWhenTwoCallsAreCancelled) {
  // Long enough that its sort, once let go, outlasts the look at the cancellation.
  const std::string text = random_letters(8 << 20, 20261218);
  SortHold hold;
  Cancellation first_call, second_call;
  auto first = build_on_thread(text, &first_call);
  auto second = build_on_thread(text, &second_call);
  ASSERT_TRUE(comes_to([] { return sorts_running() == 2; }));
  first_call.cancel();
  if (!returned(first)) {
    hold.release();
    FAIL() << "a cancelled call waits for the sort of its index";
  }
  EXPECT_FALSE(first.get().indexed());
  second_call.cancel();
  hold.release();
  ASSERT_TRUE(returned(second));
  const TextIndex waited = second.get();
  EXPECT_TRUE(waited.indexed());
  expect_right_answers(waited, text, "of the call that waited");
  ASSERT_TRUE(comes_to([] { return sorts_running() == 0; }));
}

// In a child: indexes `text` with `room` bytes of address space beyond what
// the process uses and exits 0 when the index scans and answers right.
[[noreturn, maybe_unused]] void index_with_room(const std::string& text, std::size_t room) {
  const auto limit = static_cast<rlim_t>(address_space_used() + room);
  const rlimit cap{limit, limit};
  ::setrlimit(RLIMIT_AS, &cap);
  const TextIndex index(text);
  bool right = !index.indexed();
  for (const char* part : {"ssi", "ppi", " m", "mississippi!", ""})
    right = right && index.contains(part) == by_memmem(text, part);
  std::_Exit(right ? 0 : 1);
}

// An index whose copy of the text, or whose array, cannot be had scans: in a
// child whose address space is capped a little above what it uses, with room
// for neither or for the copy alone. The child is a fresh run of the test
// program ("threadsafe" death tests), whose heap holds no freed block that
// earlier tests left large enough for either.
TEST(TextIndex, ScansWhenItsMemoryCannotBeHad) {
#ifdef VORMELL_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer reserves address space of its own";
#else
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string text = random_letters(48 << 20, 20261219);
  for (const std::size_t room : {std::size_t{1} << 20, text.size() + (16u << 20)}) {
    EXPECT_EXIT(index_with_room(text, room), testing::ExitedWithCode(0), "")
        << room << " bytes of room";
  }
  GTEST_FLAG_SET(death_test_style, style);
#endif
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
