#include "core/base/charset.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/base/ascii.hpp"
#include "core/base/fork_gate.hpp"
#include "core/base/unicode.hpp"

namespace vormell::charset {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

iconv_t handle(void* cd) { return static_cast<iconv_t>(cd); }

struct Alias {
  std::string_view label;
  std::string_view iconv_name;  // empty: UTF-8
};

// The labels browsers accept for the sets that data sheets are published
// in, each read by the superset that the pages' writers actually produce
// (Windows code pages for Shift_JIS and EUC-KR, the NEC/IBM rows for EUC-JP,
// GB18030 for GB2312 and GBK, HKSCS for Big5).
constexpr std::array kAliases = {
    Alias{"utf-8", ""},
    Alias{"utf8", ""},
    Alias{"unicode-1-1-utf-8", ""},
    Alias{"x-unicode20utf8", ""},
    Alias{"unicode11utf8", ""},
    Alias{"unicode20utf8", ""},
    Alias{"shift_jis", "CP932"},
    Alias{"shift-jis", "CP932"},
    Alias{"sjis", "CP932"},
    Alias{"x-sjis", "CP932"},
    Alias{"ms_kanji", "CP932"},
    Alias{"csshiftjis", "CP932"},
    Alias{"windows-31j", "CP932"},
    Alias{"ms932", "CP932"},
    Alias{"cp932", "CP932"},
    Alias{"euc-jp", "EUC-JP-MS"},
    Alias{"x-euc-jp", "EUC-JP-MS"},
    Alias{"eucjp", "EUC-JP-MS"},
    Alias{"cseucpkdfmtjapanese", "EUC-JP-MS"},
    Alias{"iso-2022-jp", "ISO-2022-JP"},
    Alias{"csiso2022jp", "ISO-2022-JP"},
    Alias{"gb2312", "GB18030"},
    Alias{"gb_2312", "GB18030"},
    Alias{"gb_2312-80", "GB18030"},
    Alias{"csgb2312", "GB18030"},
    Alias{"iso-ir-58", "GB18030"},
    Alias{"chinese", "GB18030"},
    Alias{"csiso58gb231280", "GB18030"},
    Alias{"euc-cn", "GB18030"},
    Alias{"gbk", "GB18030"},
    Alias{"x-gbk", "GB18030"},
    Alias{"cp936", "GB18030"},
    Alias{"ms936", "GB18030"},
    Alias{"windows-936", "GB18030"},
    Alias{"gb18030", "GB18030"},
    Alias{"big5", "BIG5-HKSCS"},
    Alias{"big5-hkscs", "BIG5-HKSCS"},
    Alias{"cn-big5", "BIG5-HKSCS"},
    Alias{"csbig5", "BIG5-HKSCS"},
    Alias{"x-x-big5", "BIG5-HKSCS"},
    Alias{"cp950", "BIG5-HKSCS"},
    Alias{"euc-kr", "CP949"},
    Alias{"cseuckr", "CP949"},
    Alias{"ks_c_5601-1987", "CP949"},
    Alias{"ks_c_5601-1989", "CP949"},
    Alias{"ksc5601", "CP949"},
    Alias{"ksc_5601", "CP949"},
    Alias{"csksc56011987", "CP949"},
    Alias{"iso-ir-149", "CP949"},
    Alias{"korean", "CP949"},
    Alias{"windows-949", "CP949"},
    Alias{"cp949", "CP949"},
    Alias{"windows-1252", "CP1252"},
    Alias{"cp1252", "CP1252"},
    Alias{"x-cp1252", "CP1252"},
    Alias{"iso-8859-1", "CP1252"},
    Alias{"iso8859-1", "CP1252"},
    Alias{"iso88591", "CP1252"},
    Alias{"iso_8859-1", "CP1252"},
    Alias{"iso_8859-1:1987", "CP1252"},
    Alias{"latin1", "CP1252"},
    Alias{"l1", "CP1252"},
    Alias{"cp819", "CP1252"},
    Alias{"ibm819", "CP1252"},
    Alias{"csisolatin1", "CP1252"},
    Alias{"iso-ir-100", "CP1252"},
    Alias{"us-ascii", "CP1252"},
    Alias{"ascii", "CP1252"},
    Alias{"ansi_x3.4-1968", "CP1252"},
    Alias{"utf-16le", "UTF-16LE"},
    Alias{"utf-16be", "UTF-16BE"},
};

const Alias* find_alias(std::string_view label) noexcept {
  label = ascii::trim(label);
  const auto* found = std::find_if(kAliases.begin(), kAliases.end(),
                                   [&](const Alias& a) { return ascii::equals_ignoring_case(a.label, label); });
  return found == kAliases.end() ? nullptr : &*found;
}

}  // namespace

// Opening and closing a converter take glibc's lock of its module table,
// which a process forked meanwhile would find held for good; a conversion
// itself takes no lock of the process.
Decoder::Decoder(const std::string& iconv_name)
    : cd_(fork_gate::held([&] { return iconv_open("UTF-8", iconv_name.c_str()); })) {}

Decoder::~Decoder() {
  if (handle(cd_) != kNone) fork_gate::held([&] { return iconv_close(handle(cd_)); });
}

std::string Decoder::decode(std::string_view bytes) {
  const iconv_t cd = handle(cd_);
  if (cd == kNone) return unicode::decode_lossy(bytes);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
  std::size_t used = 0;
  const auto grow = [&](std::size_t need) {
    if (out.size() - used < need) out.resize(std::max(out.size() * 2, used + need));
  };
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  // Each round converts as far as it can; a byte that stops it is replaced.
  // The last round, without input, ends a shift state.
  bool flushed = false;
  while (!flushed) {
    char* dst = out.data() + used;
    std::size_t out_left = out.size() - used;
    const bool flushing = in_left == 0;
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &out_left)
                                    : iconv(cd, &in, &in_left, &dst, &out_left);
    const int error = errno;
    used = static_cast<std::size_t>(dst - out.data());
    if (rc != static_cast<std::size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (error == E2BIG) {
      grow(out.size());
      continue;
    }
    if (flushing) break;
    // A byte the set does not define, or a sequence cut off by the end.
    grow(3);
    std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
    used += 3;
    ++in;
    --in_left;
  }
  out.resize(used);
  return out;
}

std::string_view iconv_name_for_label(std::string_view label) noexcept {
  const Alias* alias = find_alias(label);
  return alias == nullptr ? std::string_view() : alias->iconv_name;
}

bool is_known_label(std::string_view label) noexcept { return find_alias(label) != nullptr; }

std::string decode_labelled(std::string_view bytes, std::string_view label) {
  const std::string_view name = iconv_name_for_label(label);
  if (name.empty()) return unicode::decode_lossy(bytes);
  Decoder decoder{std::string(name)};
  return decoder.decode(bytes);
}

}  // namespace vormell::charset
