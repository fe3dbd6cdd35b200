#include "core/llm/repair.hpp"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/unicode.hpp"
#include "core/json/cursor.hpp"

namespace vormell::llm {
namespace {

// The bytes a scan has to look at; runs of other bytes are copied whole.
struct ByteSet {
  std::array<bool, 256> has{};
  std::array<char, 8> bytes{};
  int count = 0;
  constexpr explicit ByteSet(std::string_view list) {
    for (const char c : list) {
      has[static_cast<unsigned char>(c)] = true;
      bytes[static_cast<std::size_t>(count++)] = c;
    }
  }
};

constexpr ByteSet kStringStops("\"\\");

// The places of the bytes of one set along a text, found sixty-four bytes
// at a time: the runs between the bytes that matter are most of an answer,
// and most are short, so the block around a place found serves the next
// ones too.
template <ByteSet kSet>
class Stops {
 public:
  explicit Stops(std::string_view s) : s_(s) {}

  // The first byte of the set at or after `i`, or the end.
  std::size_t next(std::size_t i) {
    if (i - base_ < 64) {
      if (const std::uint64_t m = mask_ & (~std::uint64_t{0} << (i - base_)))
        return base_ + static_cast<std::size_t>(__builtin_ctzll(m));
      i = base_ + 64;
    }
#if defined(__SSE2__)
    while (i + 64 <= s_.size()) {
      base_ = i;
      mask_ = block(s_.data() + i);
      if (mask_) return base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
      i += 64;
    }
#endif
    // No block is kept for the last bytes.
    base_ = kNone;
    while (i < s_.size() && !kSet.has[static_cast<unsigned char>(s_[i])]) ++i;
    return i;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0} - 64;
#if defined(__SSE2__)
  static unsigned hits(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(kSet.bytes[0]));
    for (int k = 1; k < kSet.count; ++k)
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kSet.bytes[static_cast<std::size_t>(k)])));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  }
  static std::uint64_t block(const char* p) {
    return std::uint64_t{hits(p)} | std::uint64_t{hits(p + 16)} << 16 | std::uint64_t{hits(p + 32)} << 32 |
           std::uint64_t{hits(p + 48)} << 48;
  }
#endif

  std::string_view s_;
  std::size_t base_ = kNone;
  std::uint64_t mask_ = 0;
};

// A pass's output: its input but for the few places a repair changes, so
// the unchanged stretches between them are copied whole.
class Edited {
 public:
  explicit Edited(std::string_view in) : in_(in) { out_.reserve(in.size() + 16); }
  // Input bytes before `at` are kept; `at` is at or past every earlier edit.
  void insert(std::size_t at, char c) {
    keep_to(at);
    out_ += c;
  }
  void drop(std::size_t at) {
    keep_to(at);
    copied_ = at + 1;
  }
  std::string& finish() {
    keep_to(in_.size());
    return out_;
  }

 private:
  void keep_to(std::size_t at) {
    out_.append(in_.data() + copied_, at - copied_);
    copied_ = at;
  }
  std::string_view in_;
  std::string out_;
  std::size_t copied_ = 0;
};

constexpr int kCommaScans = 10;

}  // namespace

std::string strip_code_fences(std::string_view text) {
  if (unicode::is_valid_utf8(text)) return std::string(without_code_fences(text));
  return std::string(without_code_fences(unicode::decode_lossy(text)));
}

std::string_view without_code_fences(std::string_view text) {
  std::string_view s = unicode::trim(text);
  std::size_t fence = 0;
  if (s.starts_with("```json")) {
    fence = 7;
  } else if (s.starts_with("```")) {
    fence = 3;
  }
  if (fence != 0) {
    s.remove_prefix(fence);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  }
  if (s.ends_with("```")) s.remove_suffix(3);
  return unicode::trim(s);
}

// Comma removal repeats its scan until nothing changes, at most ten times;
// each scan takes the last comma off every run of commas (white space
// between them) that a closer follows. One pass does the same by dropping
// the last ten commas of such a run. Dropping commas changes neither the
// texts nor the brackets, so the closing scan shares the pass.
std::string repair_json(std::string_view s) {
  static constexpr ByteSet kOutside("\",[]{}");
  Stops<kStringStops> in_text(s);
  Stops<kOutside> outside(s);
  Edited out(s);
  std::vector<char> closers;
  bool in_string = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (in_string) {
      i = in_text.next(i);
      if (i == s.size()) break;
      if (s[i] == '\\') {
        i += 2;
      } else {
        in_string = false;
        ++i;
      }
      continue;
    }
    i = outside.next(i);
    if (i == s.size()) break;
    const char c = s[i];
    if (c != ',') {
      if (c == '"') {
        in_string = true;
      } else if (c == '[') {
        closers.push_back(']');
      } else if (c == '{') {
        closers.push_back('}');
      } else if (!closers.empty()) {
        closers.pop_back();
      }
      ++i;
      continue;
    }
    std::size_t end = i;
    int commas = 0;
    while (end < s.size() && s[end] == ',') {
      ++commas;
      end = json::past_blanks(s, end + 1);
    }
    const bool closed = end < s.size() && (s[end] == ']' || s[end] == '}');
    const int keep = closed ? std::max(0, commas - kCommaScans) : commas;
    for (int seen = 0; keep < commas && i < end; ++i) {
      if (s[i] == ',' && seen++ >= keep) out.drop(i);
    }
    i = end;
  }
  std::string& text = out.finish();
  if (in_string) text += '"';
  text.append(closers.rbegin(), closers.rend());
  return std::move(text);
}

std::string escape_inner_quotes(std::string_view text) {
  Stops<kStringStops> stops(text);
  Edited out(text);
  bool in_string = false;
  // The last byte passed was the second backslash of a `\\` pair.
  bool after_escaped_backslash = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t j = stops.next(i);
    if (j != i) after_escaped_backslash = false;
    if (j == text.size()) break;
    i = j;
    if (text[i] == '\\') {
      after_escaped_backslash = i + 1 < text.size() && text[i + 1] == '\\';
      i += 2;
      continue;
    }
    const bool follows_pair = after_escaped_backslash;
    after_escaped_backslash = false;
    if (!in_string) {
      in_string = true;
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    bool ends = k == text.size();
    if (!ends) {
      const char n = text[k];
      ends = n == ',' || n == '}' || n == ']' || n == '\n' || n == '\r' || n == '\0' || (n == ':' && !follows_pair);
    }
    if (ends) {
      in_string = false;
    } else {
      out.insert(i, '\\');
    }
    ++i;
  }
  return std::move(out.finish());
}

namespace {

// The bracket repairs share one scan: the comma insertion looks only at the
// input and the dropping of brackets never sees a comma, so both at once
// give the one applied after the other.
template <bool kDrop, bool kCommas>
std::string mend_brackets(std::string_view text, bool* dropped_after_non_ascii) {
  static constexpr ByteSet kOutside(kDrop ? "\"[]{}" : "\"[{");
  Stops<kStringStops> in_text(text);
  Stops<kOutside> outside(text);
  Edited out(text);
  std::vector<char> closers;
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    i = in_string ? in_text.next(i) : outside.next(i);
    if (i == text.size()) break;
    const char c = text[i++];
    if (in_string) {
      if (c == '"') {
        in_string = false;
      } else {
        ++i;  // the escaped character
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if constexpr (kCommas) {
        // What stands before the bracket is the input itself: the comma
        // put in before an earlier bracket lies before that bracket.
        std::size_t last = i - 1;
        while (last > 0 && json::is_blank(text[last - 1])) --last;
        if (last > 0 && (text[last - 1] == ']' || text[last - 1] == '}')) out.insert(last, ',');
      }
      if constexpr (kDrop) closers.push_back(c == '[' ? ']' : '}');
    } else if constexpr (kDrop) {
      if (c == ']') {
        if (closers.empty() || closers.back() != ']') {
          if (dropped_after_non_ascii && i >= 2 && (static_cast<unsigned char>(text[i - 2]) & 0x80))
            *dropped_after_non_ascii = true;
          out.drop(i - 1);
          continue;
        }
        closers.pop_back();
      } else if (!closers.empty() && closers.back() == '}') {
        closers.pop_back();
      }
    }
  }
  return std::move(out.finish());
}

}  // namespace

std::string drop_unmatched_brackets(std::string_view text) { return mend_brackets<true, false>(text, nullptr); }
std::string drop_unmatched_brackets(std::string_view text, bool& dropped_after_non_ascii) {
  return mend_brackets<true, false>(text, &dropped_after_non_ascii);
}

std::string insert_missing_commas(std::string_view text) { return mend_brackets<false, true>(text, nullptr); }

std::string insert_commas_and_drop_brackets(std::string_view text) { return mend_brackets<true, true>(text, nullptr); }
std::string insert_commas_and_drop_brackets(std::string_view text, bool& dropped_after_non_ascii) {
  return mend_brackets<true, true>(text, &dropped_after_non_ascii);
}

}  // namespace vormell::llm
