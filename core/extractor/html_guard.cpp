#include "core/extractor/html_guard.hpp"

#include <gumbo.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/base/ascii.hpp"

namespace vormell::extractor {
namespace {

enum class Ns : unsigned char { Html, Svg, Math };

using ascii::is_space;

// What an element is, before it is open.
struct Kind {
  GumboTag tag;
  Ns ns;
};

constexpr bool any_of(GumboTag tag, std::initializer_list<GumboTag> tags) {
  for (GumboTag t : tags) {
    if (t == tag) return true;
  }
  return false;
}

constexpr bool is_void(GumboTag t) {
  return any_of(t, {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
                    GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMAGE,
                    GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_ISINDEX, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK,
                    GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
}

constexpr bool is_heading(GumboTag t) {
  return any_of(t, {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
}

constexpr bool is_formatting(GumboTag t) {
  return any_of(t, {GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT,
                    GUMBO_TAG_I, GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE,
                    GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
}

// Table tags that end a select standing in a table.
constexpr bool ends_select_in_table(GumboTag t) {
  return any_of(t, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD,
                    GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH});
}

constexpr bool is_table_part(GumboTag t) {
  return any_of(t, {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_COL, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD,
                    GUMBO_TAG_TFOOT, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH});
}

// Start tags that first close an open paragraph.
constexpr bool closes_paragraph(GumboTag t) {
  return is_heading(t) ||
         any_of(t, {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
                    GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
                    GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
                    GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_NAV,
                    GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,
                    GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_FORM, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR,
                    GUMBO_TAG_XMP, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT});
}

// End tags that close their element, with whatever is open inside it, when
// it is in scope. Other special elements only close when they are on top.
constexpr bool ends_in_scope(GumboTag t) {
  return any_of(t, {GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
                    GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV,
                    GUMBO_TAG_DL, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
                    GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN, GUMBO_TAG_MENU,
                    GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY,
                    GUMBO_TAG_UL, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE,
                    GUMBO_TAG_OBJECT});
}

// In foreign content these leave the SVG or MathML subtree.
constexpr bool breaks_out_of_foreign(GumboTag t) {
  return is_heading(t) ||
         any_of(t, {GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR,
                    GUMBO_TAG_CENTER, GUMBO_TAG_CODE, GUMBO_TAG_DD, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_DT,
                    GUMBO_TAG_EM, GUMBO_TAG_EMBED, GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_I, GUMBO_TAG_IMG,
                    GUMBO_TAG_LI, GUMBO_TAG_LISTING, GUMBO_TAG_MENU, GUMBO_TAG_META, GUMBO_TAG_NOBR,
                    GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PRE, GUMBO_TAG_RUBY, GUMBO_TAG_S, GUMBO_TAG_SMALL,
                    GUMBO_TAG_SPAN, GUMBO_TAG_STRONG, GUMBO_TAG_STRIKE, GUMBO_TAG_SUB, GUMBO_TAG_SUP,
                    GUMBO_TAG_TABLE, GUMBO_TAG_TT, GUMBO_TAG_U, GUMBO_TAG_UL, GUMBO_TAG_VAR});
}

constexpr bool is_mathml_text_point(const Kind& e) {
  return e.ns == Ns::Math && any_of(e.tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS,
                                            GUMBO_TAG_MTEXT});
}

constexpr bool is_html_point(const Kind& e) {
  return e.ns == Ns::Svg && any_of(e.tag, {GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
}

constexpr bool compute_special(const Kind& e) {
  if (e.ns != Ns::Html) return is_mathml_text_point(e) || is_html_point(e) ||
                               (e.ns == Ns::Math && e.tag == GUMBO_TAG_ANNOTATION_XML);
  return is_void(e.tag) || is_heading(e.tag) || is_table_part(e.tag) ||
         any_of(e.tag, {GUMBO_TAG_ADDRESS, GUMBO_TAG_APPLET, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,
                        GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER,
                        GUMBO_TAG_DD, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL,
                        GUMBO_TAG_DT, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,
                        GUMBO_TAG_FOOTER, GUMBO_TAG_FORM, GUMBO_TAG_FRAMESET, GUMBO_TAG_HEAD, GUMBO_TAG_HEADER,
                        GUMBO_TAG_HGROUP, GUMBO_TAG_HTML, GUMBO_TAG_IFRAME, GUMBO_TAG_LI, GUMBO_TAG_LISTING,
                        GUMBO_TAG_MAIN, GUMBO_TAG_MARQUEE, GUMBO_TAG_MENU, GUMBO_TAG_MENUITEM, GUMBO_TAG_NAV,
                        GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT,
                        GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE, GUMBO_TAG_SCRIPT,
                        GUMBO_TAG_SECTION, GUMBO_TAG_SELECT, GUMBO_TAG_STYLE, GUMBO_TAG_SUMMARY,
                        GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE,
                        GUMBO_TAG_UL, GUMBO_TAG_XMP});
}

// Elements that end a cell, a row or a list item implicitly when their
// container closes.
constexpr bool compute_implied_end(const Kind& e) {
  return e.ns == Ns::Html && any_of(e.tag, {GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_LI, GUMBO_TAG_OPTION,
                                            GUMBO_TAG_OPTGROUP, GUMBO_TAG_P, GUMBO_TAG_RB, GUMBO_TAG_RP,
                                            GUMBO_TAG_RT, GUMBO_TAG_RTC});
}

constexpr bool compute_marker(const Kind& e) {
  return e.ns == Ns::Html && any_of(e.tag, {GUMBO_TAG_APPLET, GUMBO_TAG_OBJECT, GUMBO_TAG_MARQUEE,
                                            GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_CAPTION,
                                            GUMBO_TAG_TEMPLATE});
}

enum class Scope { Default, Button, ListItem, Table, Select };

constexpr bool compute_bounds(const Kind& e, Scope scope) {
  if (scope == Scope::Select)
    return !(e.ns == Ns::Html && (e.tag == GUMBO_TAG_OPTION || e.tag == GUMBO_TAG_OPTGROUP));
  if (e.ns != Ns::Html) return scope != Scope::Table && compute_special(e);
  if (scope == Scope::Table) return any_of(e.tag, {GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
  if (any_of(e.tag, {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD,
                     GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE}))
    return true;
  if (scope == Scope::Button) return e.tag == GUMBO_TAG_BUTTON;
  if (scope == Scope::ListItem) return e.tag == GUMBO_TAG_OL || e.tag == GUMBO_TAG_UL;
  return false;
}

// The walks over the open elements ask these of every element they pass, so
// they are worked out once, when the element opens.
enum Flag : unsigned {
  kSpecial = 1u << 0,
  kImpliedEnd = 1u << 1,
  kMarker = 1u << 2,
  kBoundsDefault = 1u << 3,
  kBoundsButton = 1u << 4,
  kBoundsListItem = 1u << 5,
  kBoundsTable = 1u << 6,
  kBoundsSelect = 1u << 7,
};

constexpr unsigned compute_flags(const Kind& k) {
  unsigned f = 0;
  if (compute_special(k)) f |= kSpecial;
  if (compute_implied_end(k)) f |= kImpliedEnd;
  if (compute_marker(k)) f |= kMarker;
  if (compute_bounds(k, Scope::Default)) f |= kBoundsDefault;
  if (compute_bounds(k, Scope::Button)) f |= kBoundsButton;
  if (compute_bounds(k, Scope::ListItem)) f |= kBoundsListItem;
  if (compute_bounds(k, Scope::Table)) f |= kBoundsTable;
  if (compute_bounds(k, Scope::Select)) f |= kBoundsSelect;
  return f;
}

// The flags of every HTML element, worked out by the compiler: a table made
// at run time would be a static with a guard, which a fork could catch held.
constexpr auto kHtmlFlags = [] {
  std::array<unsigned, GUMBO_TAG_LAST + 1> t{};
  for (int i = 0; i <= GUMBO_TAG_LAST; ++i) t[i] = compute_flags({static_cast<GumboTag>(i), Ns::Html});
  return t;
}();

unsigned flags_of(GumboTag tag, Ns ns) {
  if (ns != Ns::Html) return compute_flags({tag, ns});
  return kHtmlFlags[tag];
}

unsigned scope_flag(Scope scope) {
  switch (scope) {
    case Scope::Default: return kBoundsDefault;
    case Scope::Button: return kBoundsButton;
    case Scope::ListItem: return kBoundsListItem;
    case Scope::Table: return kBoundsTable;
    case Scope::Select: return kBoundsSelect;
  }
  return 0;
}

// An element the parser holds open, as far as the rewrite can tell.
struct Open : Kind {
  unsigned flags;
  std::string name;  // lower case; written in the end tags the rewrite adds
  bool listed = false;  // a formatting element the parser still tracks as such
  bool presentational = false;
  bool html_encoding = false;  // an annotation-xml holding HTML: its content is read as HTML
  // A template's content takes its reading from its first tag; after a
  // first col only col and head elements count.
  enum class Content : unsigned char { Undecided, Other, Columns } content = Content::Undecided;
};

bool is_special(const Open& e) { return (e.flags & kSpecial) != 0; }
bool has_implied_end(const Open& e) { return (e.flags & kImpliedEnd) != 0; }
bool is_marker(const Open& e) { return (e.flags & kMarker) != 0; }
bool bounds_scope(const Open& e, Scope scope) { return (e.flags & scope_flag(scope)) != 0; }

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Raw-text elements: their content is text up to their end tag.
enum class Raw { None, Script, Text, Plaintext };

Raw raw_kind(GumboTag t) {
  switch (t) {
    case GUMBO_TAG_SCRIPT:
      return Raw::Script;
    case GUMBO_TAG_STYLE: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TITLE: case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
      return Raw::Text;
    case GUMBO_TAG_PLAINTEXT:
      return Raw::Plaintext;
    default:
      return Raw::None;
  }
}

// Whether a run of text is blank to the parser: spaces, tabs, line breaks,
// form feeds and the NUL bytes it drops, also written as character
// references.
bool blank_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0') continue;
    if (c != '&') return false;
    const std::string_view rest = text.substr(i + 1);
    if (rest.starts_with("Tab;")) {
      i += 4;
      continue;
    }
    if (rest.starts_with("NewLine;")) {
      i += 8;
      continue;
    }
    if (!rest.starts_with('#')) return false;
    const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
    std::size_t j = hex ? 2 : 1;
    unsigned long code = 0;
    const std::size_t digits = j;
    for (; j < rest.size() && j < digits + 8; ++j) {
      const char d = rest[j];
      if (ascii::is_digit(d)) code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d - '0');
      else if (hex && ascii::is_alpha(d) && (ascii::to_lower(d) <= 'f')) code = code * 16 + static_cast<unsigned long>(ascii::to_lower(d) - 'a' + 10);
      else break;
    }
    if (j == digits || !(code == 9 || code == 10 || code == 12 || code == 13 || code == 32)) return false;
    if (j < rest.size() && rest[j] == ';') ++j;
    i += j;
  }
  return true;
}

class Rewriter {
 public:
  explicit Rewriter(std::string_view in) : in_(in) { out_.reserve(in.size() + in.size() / 8 + 64); }

  std::string run() {
    while (pos_ < in_.size()) {
      const void* lt = std::memchr(in_.data() + pos_, '<', in_.size() - pos_);
      const std::size_t at = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - in_.data()) : in_.size();
      out_.append(in_, pos_, at - pos_);
      if (at > pos_) {
        text_since_tag_ = true;
        if (frameset_ok_ && !blank_text(in_.substr(pos_, at - pos_))) frameset_ok_ = false;
      }
      pos_ = at;
      if (pos_ < in_.size()) {
        const std::size_t written = out_.size();
        markup();
        if (out_.size() != written && !lone_bracket_) text_since_tag_ = false;
        lone_bracket_ = false;
      }
    }
    return std::move(out_);
  }

 private:
  // Whether the text written last ends in what may be the start of a
  // character reference ("&am"), which the text after a dropped tag ("p;")
  // could complete.
  bool ends_in_reference() const {
    if (!text_since_tag_) return false;
    for (std::size_t i = out_.size(); i > 0 && out_.size() - i < 40; --i) {
      const char c = out_[i - 1];
      if (c == '&') return true;
      if (!(ascii::is_alpha(c) || ascii::is_digit(c) || c == '#')) return false;
    }
    return false;
  }

  // --- reading -----------------------------------------------------------

  char peek(std::size_t off) const { return pos_ + off < in_.size() ? in_[pos_ + off] : '\0'; }

  struct TagRead {
    std::string_view name;
    bool self_closing = false;
    bool complete = false;  // a tag cut off by the end of the input is no tag
    bool presentational = false;  // a color, face or size attribute: a font with one leaves SVG
    bool hidden = false;  // a first type attribute of "hidden": a hidden input leaves a frameset possible
    bool html_encoding = false;  // a first encoding attribute naming HTML: MathML that holds HTML
  };

  // Reads a tag's name and skips its attributes, honouring quoted values the
  // way the tokenizer does; `pos_` starts at the name and ends after '>'.
  TagRead read_tag() {
    TagRead tag;
    const std::size_t name_begin = pos_;
    while (pos_ < in_.size() && !is_space(in_[pos_]) && in_[pos_] != '/' && in_[pos_] != '>') ++pos_;
    tag.name = in_.substr(name_begin, pos_ - name_begin);
    enum { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted, AfterQuoted, SelfClosing } state = BeforeName;
    char quote = 0;
    std::size_t attribute = 0;
    std::size_t value = 0;
    // Of repeated attributes the first counts.
    enum Valued { Other, Type, Encoding } valued = Other;
    bool type_seen = false, encoding_seen = false;
    const auto end_name = [&] {
      const std::string_view name = in_.substr(attribute, pos_ - 1 - attribute);
      if (ascii::equals_ignoring_case(name, "color") || ascii::equals_ignoring_case(name, "face") || ascii::equals_ignoring_case(name, "size"))
        tag.presentational = true;
      valued = Other;
      if (!type_seen && ascii::equals_ignoring_case(name, "type")) valued = Type, type_seen = true;
      if (!encoding_seen && ascii::equals_ignoring_case(name, "encoding")) valued = Encoding, encoding_seen = true;
    };
    const auto end_value = [&] {
      const std::string_view text = in_.substr(value, pos_ - 1 - value);
      if (valued == Type) tag.hidden = ascii::equals_ignoring_case(text, "hidden");
      if (valued == Encoding)
        tag.html_encoding = ascii::equals_ignoring_case(text, "text/html") ||
                            ascii::equals_ignoring_case(text, "application/xhtml+xml");
      valued = Other;
    };
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (state == Name && (is_space(c) || c == '/' || c == '=' || c == '>')) end_name();
      switch (state) {
        case BeforeName:
          if (c == '/') state = SelfClosing;
          else if (c == '>') return tag.complete = true, tag;
          else if (!is_space(c)) state = Name, attribute = pos_ - 1;
          break;
        case Name:
          if (is_space(c)) state = AfterName;
          else if (c == '/') state = SelfClosing;
          else if (c == '=') state = BeforeValue;
          else if (c == '>') return tag.complete = true, tag;
          break;
        case AfterName:
          if (c == '/') state = SelfClosing;
          else if (c == '=') state = BeforeValue;
          else if (c == '>') return tag.complete = true, tag;
          else if (!is_space(c)) state = Name, attribute = pos_ - 1;
          break;
        case BeforeValue:
          if (c == '"' || c == '\'') quote = c, state = Quoted, value = pos_;
          else if (c == '>') return tag.complete = true, tag;
          else if (!is_space(c)) state = Unquoted, value = pos_ - 1;
          break;
        case Quoted:
          if (c == quote) state = AfterQuoted, end_value();
          break;
        case Unquoted:
          if (is_space(c)) state = BeforeName, end_value();
          else if (c == '>') return end_value(), tag.complete = true, tag;
          break;
        case AfterQuoted:
          if (is_space(c)) state = BeforeName;
          else if (c == '/') state = SelfClosing;
          else if (c == '>') return tag.complete = true, tag;
          else --pos_, state = BeforeName;
          break;
        case SelfClosing:
          if (c == '>') {
            tag.self_closing = true;
            return tag.complete = true, tag;
          }
          --pos_, state = BeforeName;
          break;
      }
    }
    return tag;
  }

  // Copies up to and including the next '>' with every '<' made harmless:
  // comment-like text never carries a tag, whatever reading of it a parser
  // takes.
  void copy_declaration(std::size_t begin) {
    std::size_t end = in_.find('>', begin);
    end = end == std::string_view::npos ? in_.size() : end + 1;
    copy_without_tags(pos_, end);
    pos_ = end;
  }

  void copy_without_tags(std::size_t begin, std::size_t end) {
    if (nodes_ >= kMaxMarkupNodes) return;
    ++nodes_;
    out_ += '<';  // the markup's own opening bracket
    for (std::size_t i = begin + 1; i < end; ++i) out_ += in_[i] == '<' ? ' ' : in_[i];
  }

  void markup() {
    const char next = peek(1);
    if (ascii::is_alpha(next)) {
      ++pos_;
      start_tag();
    } else if (next == '/') {
      if (ascii::is_alpha(peek(2))) {
        pos_ += 2;
        end_tag();
      } else if (peek(2) == '>') {
        pos_ += 3;  // "</>" is nothing
      } else {
        copy_declaration(pos_ + 2);
      }
    } else if (next == '!') {
      if (in_.substr(pos_, 4) == "<!--") {
        comment();
      } else if (in_.substr(pos_, 9) == "<![CDATA[" && foreign_context()) {
        cdata();
      } else {
        copy_declaration(pos_ + 2);
      }
    } else if (next == '?') {
      copy_declaration(pos_ + 2);
    } else {
      // A '<' that starts no tag is text; written escaped, it cannot start
      // one next to whatever the rewrite writes after it.
      out_ += "&lt;";
      frameset_ok_ = false;
      lone_bracket_ = text_since_tag_ = true;
      ++pos_;
    }
  }

  void comment() {
    const std::size_t body = pos_ + 4;
    std::size_t end;
    if (body < in_.size() && in_[body] == '>') {
      end = body + 1;
    } else if (in_.substr(body, 2) == "->") {
      end = body + 2;
    } else {
      end = in_.size();
      for (std::size_t i = body; i + 2 < in_.size(); ++i) {
        if (in_[i] != '-' || in_[i + 1] != '-') continue;
        if (in_[i + 2] == '>') { end = i + 3; break; }
        if (in_[i + 2] == '!' && i + 3 < in_.size() && in_[i + 3] == '>') { end = i + 4; break; }
      }
    }
    copy_without_tags(pos_, end);
    pos_ = end;
  }

  // Character data in SVG or MathML is text up to "]]>"; past the node
  // limit it is written as escaped text, which joins the text around it.
  void cdata() {
    const std::size_t end = in_.find("]]>", pos_ + 9);
    const std::size_t stop = end == std::string_view::npos ? in_.size() : end + 3;
    if ((end == std::string_view::npos ? in_.size() : end) > pos_ + 9) frameset_ok_ = false;  // any character data
    if (nodes_ < kMaxMarkupNodes) {
      ++nodes_;
      out_.append(in_, pos_, stop - pos_);
    } else {
      const std::size_t body = pos_ + 9;
      for (char c : in_.substr(body, (end == std::string_view::npos ? in_.size() : end) - body)) {
        if (c == '<') out_ += "&lt;";
        else if (c == '&') out_ += "&amp;";
        else out_ += c;
      }
    }
    pos_ = stop;
  }

  // Finds where a raw-text element's content ends: the first end tag of the
  // same name, or, in a script, the first one outside a "<!--<script>" pair.
  // Returns the offset of its '<', or the input's size.
  std::size_t raw_text_end(std::size_t from, std::string_view name, bool script) const {
    const auto end_tag_at = [&](std::size_t i) {
      if (in_.substr(i, 2) != "</" || !ascii::equals_ignoring_case(in_.substr(i + 2, name.size()), name)) return false;
      const std::size_t after = i + 2 + name.size();
      return after < in_.size() && (is_space(in_[after]) || in_[after] == '/' || in_[after] == '>');
    };
    const auto script_tag_at = [&](std::size_t i) {  // "<script" followed by a delimiter
      if (!ascii::equals_ignoring_case(in_.substr(i + 1, 6), "script")) return false;
      const std::size_t after = i + 7;
      return after < in_.size() && (is_space(in_[after]) || in_[after] == '/' || in_[after] == '>');
    };
    if (!script) {
      for (std::size_t i = in_.find('<', from); i != std::string_view::npos; i = in_.find('<', i + 1)) {
        if (end_tag_at(i)) return i;
      }
      return in_.size();
    }
    enum { Data, Escaped, DoubleEscaped } state = Data;
    for (std::size_t i = from; i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '-' && state != Data && in_.substr(i, 3) == "-->") {
        state = Data;
        i += 2;
      } else if (c == '<') {
        if (state == Data && in_.substr(i, 4) == "<!--") {
          state = Escaped;
          i += 1;  // its dashes count towards a closing "-->": "<!-->" opens and closes
        } else if (state != DoubleEscaped && end_tag_at(i)) {
          return i;
        } else if (state == Escaped && script_tag_at(i)) {
          state = DoubleEscaped;
          i += 6;
        } else if (state == DoubleEscaped && end_tag_at(i)) {
          state = Escaped;
          i += 8;
        }
      }
    }
    return in_.size();
  }

  // --- the open-element model ---------------------------------------------

  bool foreign_context() const {
    if (open_.empty()) return false;
    const Open& top = open_.back();
    return top.ns != Ns::Html && !is_html_point(top) && !top.html_encoding;
  }

  std::size_t find_in_scope(GumboTag tag, Scope scope) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
      const Open& e = open_[i];
      if (e.ns == Ns::Html && e.tag == tag) return i;
      if (bounds_scope(e, scope)) return kNone;
    }
    return kNone;
  }

  // The parser knows elements by their tag alone: an end tag of any name it
  // does not know closes the nearest element of an unknown name.
  static bool same_element(const Open& e, GumboTag tag) { return e.ns == Ns::Html && e.tag == tag; }

  // Closes the elements from the top down to index `i`, writing their end
  // tags so the parser closes exactly the same ones. A form outside a
  // template is the exception: the parser keeps it as the open form until
  // an end tag of its own, so one that closes along with an element below
  // it is left for that element's end tag to close.
  void pop_to(std::size_t i) {
    while (open_.size() > i) {
      const Open& e = open_.back();
      const bool form = e.ns == Ns::Html && e.tag == GUMBO_TAG_FORM && !template_open();
      if (!form || open_.size() - 1 == i) {
        out_ += "</";
        out_ += e.name;
        out_ += '>';
        if (form) form_open_ = false;
      }
      open_.pop_back();
    }
  }

  void pop_implied_ends(GumboTag except = GUMBO_TAG_LAST) {
    while (!open_.empty() && has_implied_end(open_.back()) && open_.back().tag != except) pop_to(open_.size() - 1);
  }

  void close_paragraph() {
    const std::size_t p = find_in_scope(GUMBO_TAG_P, Scope::Button);
    if (p != kNone) pop_to(p);
  }

  bool template_open() const {
    for (const Open& e : open_) {
      if (e.ns == Ns::Html && e.tag == GUMBO_TAG_TEMPLATE) return true;
    }
    return false;
  }

  bool top_is(GumboTag tag) const { return !open_.empty() && open_.back().ns == Ns::Html && open_.back().tag == tag; }

  // Where table-structure tags are honoured: the nearest cell, caption,
  // table or template below the top.
  GumboTag table_context(std::size_t* at) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
      const Open& e = open_[i];
      if (e.ns != Ns::Html) continue;
      if (any_of(e.tag, {GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE})) {
        *at = i;
        return e.tag;
      }
    }
    return GUMBO_TAG_LAST;
  }

  bool in_select(std::size_t* at) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
      const Open& e = open_[i];
      if (e.ns == Ns::Html && e.tag == GUMBO_TAG_SELECT) return *at = i, true;
      if (!(e.ns == Ns::Html && (e.tag == GUMBO_TAG_OPTION || e.tag == GUMBO_TAG_OPTGROUP))) return false;
    }
    return false;
  }

  // Pops the foster-parented elements above the innermost row, section or
  // table, whichever is nearest, back to that context.
  void clear_to_table_part(std::initializer_list<GumboTag> parts) {
    for (std::size_t i = open_.size(); i-- > 0;) {
      const Open& e = open_[i];
      if (e.ns == Ns::Html && (any_of(e.tag, parts) || e.tag == GUMBO_TAG_TABLE || e.tag == GUMBO_TAG_TEMPLATE)) {
        pop_to(i + 1);
        return;
      }
    }
  }

  // Applies what a table-structure start tag closes. Returns false when the
  // parser ignores the tag (no table to belong to).
  bool enter_table_part(GumboTag t) {
    for (;;) {
      std::size_t at = 0;
      const GumboTag context = table_context(&at);
      if (context == GUMBO_TAG_LAST) return false;
      if (context == GUMBO_TAG_TEMPLATE) return true;
      if (context == GUMBO_TAG_TD || context == GUMBO_TAG_TH || context == GUMBO_TAG_CAPTION) {
        if (t == GUMBO_TAG_TABLE) return true;  // a table inside a cell
        pop_to(at);  // the cell or caption ends
        continue;
      }
      // In a table: rows, sections and the table itself close their kind,
      // and the section, row or column group the parser would supply is
      // written out, so that every element it holds open is one of ours.
      switch (t) {
        case GUMBO_TAG_TD: case GUMBO_TAG_TH:
          clear_to_table_part({GUMBO_TAG_TR, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
          if (top_is(GUMBO_TAG_TABLE)) open_implied(GUMBO_TAG_TBODY, "tbody");
          if (!top_is(GUMBO_TAG_TR)) open_implied(GUMBO_TAG_TR, "tr");
          return true;
        case GUMBO_TAG_TR: {
          const std::size_t row = find_in_scope(GUMBO_TAG_TR, Scope::Table);
          if (row != kNone) pop_to(row);
          clear_to_table_part({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
          if (top_is(GUMBO_TAG_TABLE)) open_implied(GUMBO_TAG_TBODY, "tbody");
          return true;
        }
        case GUMBO_TAG_COL:
          if (top_is(GUMBO_TAG_COLGROUP)) return true;
          pop_to(at + 1);
          open_implied(GUMBO_TAG_COLGROUP, "colgroup");
          return true;
        case GUMBO_TAG_TABLE:
          pop_to(at);  // a table directly in a table closes the first
          return true;
        default:
          pop_to(at + 1);
          return true;
      }
    }
  }

  void open_implied(GumboTag tag, std::string_view name) {
    if (nodes_ >= kMaxMarkupNodes) return;
    write_start(name, false);
    push(tag, Ns::Html, name);
  }

  void push(GumboTag tag, Ns ns, std::string_view name) {
    open_.push_back(Open{{tag, ns}, flags_of(tag, ns), ascii::to_lower(name)});
  }

  // An element that holds nothing: a void one, or one closed at once.
  void write_empty(std::string_view name, bool self_closing, std::string_view attribute = {}) {
    if (nodes_ < kMaxMarkupNodes) write_start(name, self_closing, attribute);
  }

  // `attribute` is the one attribute kept, blank first, when the parser's
  // reading depends on it.
  void write_start(std::string_view name, bool self_closing, std::string_view attribute = {}) {
    ++nodes_;
    out_ += '<';
    out_ += name;
    out_ += attribute;
    if (self_closing) out_ += '/';
    out_ += '>';
  }

  void start_tag() {
    const TagRead tag = read_tag();
    if (!tag.complete) return;  // the parser drops a tag cut off by the end
    const GumboTag t = gumbo_tagn_enum(tag.name.data(), static_cast<unsigned>(tag.name.size()));

    if (foreign_context()) {
      const Open& top = open_.back();
      const bool as_html = is_mathml_text_point(top) && t != GUMBO_TAG_MGLYPH && t != GUMBO_TAG_MALIGNMARK;
      const bool svg_in_annotation = top.ns == Ns::Math && top.tag == GUMBO_TAG_ANNOTATION_XML && t == GUMBO_TAG_SVG;
      if (!as_html) {
        const bool breaks_out = breaks_out_of_foreign(t) || (t == GUMBO_TAG_FONT && tag.presentational);
        if (svg_in_annotation || !breaks_out) {
          // Self-closing tags close at once in foreign content.
          if (tag.self_closing) return write_empty(tag.name, true);
          return open_element(tag, t, svg_in_annotation ? Ns::Svg : top.ns);
        }
        while (foreign_context() && !is_mathml_text_point(open_.back())) pop_to(open_.size() - 1);
      }
    }
    html_start_tag(tag, t);
  }

  void open_element(const TagRead& tag, GumboTag t, Ns ns) {
    // Deeper content joins its ancestor, later content the last element.
    if (open_.size() >= kMaxMarkupDepth || nodes_ >= kMaxMarkupNodes) return;
    const bool presentational = ns == Ns::Html && t == GUMBO_TAG_FONT && tag.presentational;
    const bool html_encoding = ns == Ns::Math && t == GUMBO_TAG_ANNOTATION_XML && tag.html_encoding;
    // For a font only the presence of the attribute matters, and one value
    // for all keeps the parser's list of open formatting elements short.
    write_start(tag.name, tag.self_closing,
                presentational ? " color" : html_encoding ? " encoding=text/html" : std::string_view{});
    if (ns == Ns::Html && is_formatting(t)) list_formatting(t, presentational);
    push(t, ns, tag.name);
    open_.back().listed = ns == Ns::Html && is_formatting(t);
    open_.back().presentational = presentational;
    open_.back().html_encoding = html_encoding;
  }

  // The parser tracks at most three identical formatting elements since the
  // last marker; a fourth makes it forget the earliest.
  void list_formatting(GumboTag t, bool presentational) {
    std::size_t same = 0;
    std::size_t earliest = kNone;
    for (std::size_t i = open_.size(); i-- > 0 && !is_marker(open_[i]);) {
      const Open& e = open_[i];
      if (e.listed && e.tag == t && e.presentational == presentational) ++same, earliest = i;
    }
    if (same >= 3) open_[earliest].listed = false;
  }

  struct Formatting {
    std::size_t at = kNone;
    bool special_above = false;
    bool in_scope = true;
  };

  // The formatting element an end tag of its name (or a new a or nobr) is
  // measured against: the nearest one still tracked since the last marker.
  Formatting find_formatting(GumboTag t) const {
    Formatting f;
    for (std::size_t i = open_.size(); i-- > 0;) {
      const Open& e = open_[i];
      if (e.ns == Ns::Html && e.tag == t && e.listed) {
        f.at = i;
        return f;
      }
      if (is_marker(e)) break;
      if (is_special(e)) f.special_above = true;
      if (bounds_scope(e, Scope::Default)) f.in_scope = false;
    }
    return {};
  }

  // With nothing special above it, the element closes with everything above
  // it. Otherwise the parser moves the elements above into copies of it and
  // takes the element itself out, leaving the rest open: so does the model.
  void close_formatting(const Formatting& f) {
    if (!f.special_above && f.in_scope) return pop_to(f.at);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(f.at));
  }

  static bool is_head_element(GumboTag t) {
    return any_of(t, {GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_LINK, GUMBO_TAG_META,
                      GUMBO_TAG_NOFRAMES, GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TITLE});
  }

  // Start tags after which the parser no longer takes a frameset.
  bool shows_content(const TagRead& tag, GumboTag t) const {
    if (t == GUMBO_TAG_INPUT) return !tag.hidden;
    if (t == GUMBO_TAG_ISINDEX) return !(form_open_ && !template_open());
    // A body inside a template is ignored.
    if (t == GUMBO_TAG_BODY) return !template_open();
    return any_of(t, {GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_LI, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_BUTTON,
                      GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TABLE, GUMBO_TAG_AREA,
                      GUMBO_TAG_BR, GUMBO_TAG_EMBED, GUMBO_TAG_IMG, GUMBO_TAG_IMAGE, GUMBO_TAG_KEYGEN,
                      GUMBO_TAG_WBR, GUMBO_TAG_HR, GUMBO_TAG_TEXTAREA, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME,
                      GUMBO_TAG_SELECT, GUMBO_TAG_ISINDEX});
  }

  void html_start_tag(const TagRead& tag, GumboTag t) {
    if (!open_.empty() && open_.back().ns == Ns::Html && open_.back().tag == GUMBO_TAG_TEMPLATE) {
      auto& content = open_.back().content;
      if (content == Open::Content::Undecided && !is_head_element(t))
        content = t == GUMBO_TAG_COL ? Open::Content::Columns : Open::Content::Other;
      // Columns take nothing but columns and templates; the parser ignores
      // the rest, raw-text elements included.
      if (content == Open::Content::Columns && t != GUMBO_TAG_COL && t != GUMBO_TAG_TEMPLATE && t != GUMBO_TAG_HTML)
        return;
    }
    std::size_t select = 0;
    if (in_select(&select)) {
      switch (t) {
        case GUMBO_TAG_OPTION:
          if (top_is(GUMBO_TAG_OPTION)) pop_to(open_.size() - 1);
          return open_element(tag, t, Ns::Html);
        case GUMBO_TAG_OPTGROUP:
          if (top_is(GUMBO_TAG_OPTION)) pop_to(open_.size() - 1);
          if (top_is(GUMBO_TAG_OPTGROUP)) pop_to(open_.size() - 1);
          return open_element(tag, t, Ns::Html);
        case GUMBO_TAG_SELECT:
          pop_to(select);  // a select inside a select ends the first
          return;
        case GUMBO_TAG_INPUT: case GUMBO_TAG_KEYGEN: case GUMBO_TAG_TEXTAREA:
          pop_to(select);
          break;
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_HTML:
          break;
        default:
          if (ends_select_in_table(t)) {
            // Only a select in a table, not one in a template, ends here.
            std::size_t at = 0;
            const GumboTag context = table_context(&at);
            if (context == GUMBO_TAG_LAST || context == GUMBO_TAG_TEMPLATE) return;
            pop_to(select);
            break;
          }
          return;  // ignored inside a select, and its text is text there
      }
    }

    if (shows_content(tag, t)) frameset_ok_ = false;
    if (t == GUMBO_TAG_HTML || t == GUMBO_TAG_HEAD || t == GUMBO_TAG_BODY) return write_start(tag.name, false);
    if (t == GUMBO_TAG_FRAMESET) {
      // Once the page has shown content, or inside a template, the parser
      // ignores a frameset, and the text goes on after it; it is kept, as
      // in a table it still parts the text around it.
      if (!frameset_ok_ || template_open()) return write_start(tag.name, false);
      // A frameset page has no body and so no text, and the parser, which
      // ignores nearly every tag after it, would read script and style
      // content as markup. What follows is dropped.
      write_start(tag.name, false);
      pos_ = in_.size();
      return;
    }
    if (is_table_part(t) || t == GUMBO_TAG_TABLE) {
      // A stray cell or row tag opens nothing, yet it is kept: before the
      // body it still ends the head.
      if (!enter_table_part(t) && t != GUMBO_TAG_TABLE) return write_start(tag.name, false);
      if (t == GUMBO_TAG_COL) return write_empty(tag.name, false);
      return open_element(tag, t, Ns::Html);
    }
    if (t == GUMBO_TAG_SVG || t == GUMBO_TAG_MATH) {
      const Ns ns = t == GUMBO_TAG_SVG ? Ns::Svg : Ns::Math;
      return tag.self_closing ? write_empty(tag.name, true) : open_element(tag, t, ns);
    }

    if (t == GUMBO_TAG_LI || t == GUMBO_TAG_DD || t == GUMBO_TAG_DT) {
      for (std::size_t i = open_.size(); i-- > 0;) {
        const Open& e = open_[i];
        const bool same = e.ns == Ns::Html && (t == GUMBO_TAG_LI ? e.tag == GUMBO_TAG_LI
                                                                 : (e.tag == GUMBO_TAG_DD || e.tag == GUMBO_TAG_DT));
        if (same) {
          pop_to(i);
          break;
        }
        if (is_special(e) && !(e.ns == Ns::Html && any_of(e.tag, {GUMBO_TAG_ADDRESS, GUMBO_TAG_DIV, GUMBO_TAG_P})))
          break;
      }
    }
    if (closes_paragraph(t)) close_paragraph();
    if (is_heading(t) && !open_.empty() && open_.back().ns == Ns::Html && is_heading(open_.back().tag))
      pop_to(open_.size() - 1);

    switch (t) {
      case GUMBO_TAG_BUTTON: {
        const std::size_t same = find_in_scope(t, Scope::Default);
        if (same != kNone) pop_to(same);
        break;
      }
      case GUMBO_TAG_NOBR: {
        const Formatting f = find_formatting(GUMBO_TAG_NOBR);
        if (f.at != kNone && f.in_scope) close_formatting(f);
        break;
      }
      case GUMBO_TAG_A: {
        // A link inside a link ends the first one.
        const Formatting f = find_formatting(GUMBO_TAG_A);
        if (f.at != kNone) close_formatting(f);
        break;
      }
      case GUMBO_TAG_ISINDEX:
        // Ignored while a form is open; else it is a form of its own, made
        // and closed at once, which first closes a paragraph.
        if (form_open_ && !template_open()) return write_start(tag.name, false);
        close_paragraph();
        break;
      case GUMBO_TAG_FORM:
        // Ignored while a form is open, except inside a template.
        if (form_open_ && !template_open()) return write_start(tag.name, false);
        // Straight in a table the parser closes a form at once, yet it
        // stays the open form: no end tag is written, which would end it.
        if (!template_open() && !open_.empty() && open_.back().ns == Ns::Html &&
            any_of(open_.back().tag, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR})) {
          if (nodes_ >= kMaxMarkupNodes) return;
          write_start(tag.name, false);
          form_open_ = true;
          return;
        }
        break;
      case GUMBO_TAG_OPTION: case GUMBO_TAG_OPTGROUP:
        if (top_is(GUMBO_TAG_OPTION)) pop_to(open_.size() - 1);
        break;
      case GUMBO_TAG_RB: case GUMBO_TAG_RTC:
        if (find_in_scope(GUMBO_TAG_RUBY, Scope::Default) != kNone) pop_implied_ends();
        break;
      case GUMBO_TAG_RP: case GUMBO_TAG_RT:
        if (find_in_scope(GUMBO_TAG_RUBY, Scope::Default) != kNone) pop_implied_ends(GUMBO_TAG_RTC);
        break;
      default:
        break;
    }

    if (is_void(t)) return write_empty(tag.name, false, t == GUMBO_TAG_INPUT && tag.hidden ? " type=hidden" : "");
    if (const Raw raw = raw_kind(t); raw != Raw::None) return raw_element(tag, raw);
    if (t == GUMBO_TAG_FORM) {
      if (open_.size() >= kMaxMarkupDepth) return;
      if (!template_open()) form_open_ = true;
    }
    open_element(tag, t, Ns::Html);
  }

  // The content of a raw-text element is copied as it stands: where the
  // parser reads it as text, so does the rewrite, and the element ends where
  // the parser ends it.
  void raw_element(const TagRead& tag, Raw raw) {
    // Past the node limit the element goes with its content, which the
    // parser must never read as markup.
    const bool kept = nodes_ < kMaxMarkupNodes;
    if (kept) write_start(tag.name, false);
    if (raw == Raw::Plaintext) {  // no end tag closes it
      if (kept) out_.append(in_, pos_);
      pos_ = in_.size();
      return;
    }
    const std::string lower = ascii::to_lower(tag.name);
    const std::size_t end = raw_text_end(pos_, lower, raw == Raw::Script);
    if (kept) {
      out_.append(in_, pos_, end - pos_);
      // At the end of the input the element ends unclosed: an end tag there
      // could be read as part of a script's escaped content.
      if (end < in_.size()) out_ += "</" + lower + ">";
    }
    pos_ = end;
    if (pos_ < in_.size()) {
      pos_ += 2;
      (void)read_tag();
    }
  }

  void end_tag() {
    const TagRead tag = read_tag();
    if (!tag.complete) return;
    const GumboTag t = gumbo_tagn_enum(tag.name.data(), static_cast<unsigned>(tag.name.size()));
    const std::string lower = ascii::to_lower(tag.name);

    // Inside SVG or MathML an end tag closes the nearest foreign element of
    // its name; at the first HTML element the HTML rules take over.
    for (std::size_t i = open_.size(); i-- > 0 && open_[i].ns != Ns::Html;) {
      if (open_[i].name == lower) return pop_to(i);
    }

    const auto pass = [&] {
      out_ += "</";
      out_ += tag.name;
      out_ += '>';
    };
    // End tags the parser would pass over are dropped, since each costs it a
    // walk over the open elements. In a table, though, every tag ends a piece
    // of text, and pieces stay apart; an empty comment ends it as well, at no
    // cost.
    const auto drop = [&] {
      std::size_t at = 0;
      if (ends_in_reference()) return pass();  // the parser reads the reference apart
      // Text in SVG or MathML goes into its element, not through the table.
      const bool foreign_text = foreign_context() && !is_mathml_text_point(open_.back());
      if (text_since_tag_ && !foreign_text && nodes_ < kMaxMarkupNodes && table_context(&at) == GUMBO_TAG_TABLE) {
        ++nodes_;
        out_ += "<!---->";
      }
    };
    const auto close_in_scope = [&](Scope scope) {
      const std::size_t i = find_in_scope(t, scope);
      if (i == kNone) return drop();
      pop_to(i);
    };

    std::size_t select = 0;
    if (in_select(&select)) {
      // Inside a select the parser heeds only the end tags of its own parts.
      switch (t) {
        case GUMBO_TAG_OPTION:
          if (top_is(GUMBO_TAG_OPTION)) pop_to(open_.size() - 1);
          return;
        case GUMBO_TAG_OPTGROUP:
          if (top_is(GUMBO_TAG_OPTION) && open_.size() >= 2 && open_[open_.size() - 2].ns == Ns::Html &&
              open_[open_.size() - 2].tag == GUMBO_TAG_OPTGROUP)
            pop_to(open_.size() - 1);
          if (top_is(GUMBO_TAG_OPTGROUP)) pop_to(open_.size() - 1);
          return;
        case GUMBO_TAG_SELECT:
          return pop_to(select);
        case GUMBO_TAG_TEMPLATE:
          break;
        default:
          if (ends_select_in_table(t) && find_in_scope(t, Scope::Table) != kNone) {
            pop_to(select);
            break;
          }
          return;
      }
    }

    switch (t) {
      case GUMBO_TAG_HTML: case GUMBO_TAG_HEAD: case GUMBO_TAG_BODY:
        return pass();
      case GUMBO_TAG_BR:  // read as a line break
        if (nodes_ >= kMaxMarkupNodes) return;
        ++nodes_;
        return pass();
      case GUMBO_TAG_P:
        // Without an open paragraph the parser makes an empty one, which
        // breaks the line.
        if (find_in_scope(GUMBO_TAG_P, Scope::Button) == kNone) {
          if (nodes_ >= kMaxMarkupNodes) return;
          ++nodes_;
          return pass();
        }
        return close_in_scope(Scope::Button);
      case GUMBO_TAG_LI:
        return close_in_scope(Scope::ListItem);
      case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR:
      case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP:
        return close_in_scope(Scope::Table);
      case GUMBO_TAG_SELECT:
        return close_in_scope(Scope::Select);
      case GUMBO_TAG_FORM: {
        if (template_open()) return close_in_scope(Scope::Default);
        // The parser takes the form out of the stack and leaves what is
        // inside it open.
        if (!form_open_) return drop();
        form_open_ = false;
        const std::size_t i = find_in_scope(GUMBO_TAG_FORM, Scope::Default);
        if (i == kNone) return pass();  // still forgets the form
        pop_implied_ends();
        if (i < open_.size() && open_[i].tag == GUMBO_TAG_FORM) open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
        return pass();
      }
      case GUMBO_TAG_TEMPLATE:
        for (std::size_t i = open_.size(); i-- > 0;) {
          if (open_[i].ns == Ns::Html && open_[i].tag == GUMBO_TAG_TEMPLATE) return pop_to(i);
        }
        return drop();
      default:
        break;
    }
    if (is_heading(t)) {
      for (std::size_t i = open_.size(); i-- > 0;) {
        if (open_[i].ns == Ns::Html && is_heading(open_[i].tag)) return pop_to(i);
        if (bounds_scope(open_[i], Scope::Default)) break;
      }
      return drop();
    }
    // The parser seeks these three as far as a table's bounds, past other
    // elements that bound a scope.
    if (any_of(t, {GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT})) return close_in_scope(Scope::Table);
    if (ends_in_scope(t)) return close_in_scope(Scope::Default);
    if (is_formatting(t)) {
      const Formatting f = find_formatting(t);
      if (f.at != kNone) {
        if (!f.in_scope) return drop();  // the parser ignores it
        if (!f.special_above) return pop_to(f.at);
        close_formatting(f);
        return pass();  // the parser rearranges the elements above it
      }
    }
    // Ordinary elements: the nearest one of the name, unless a special
    // element stands above it.
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (same_element(open_[i], t)) return pop_to(i);
      if (is_special(open_[i])) break;
    }
    drop();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<Open> open_;
  bool form_open_ = false;
  bool text_since_tag_ = false;
  // The parser's frameset-ok flag: whether a frameset would still replace
  // the body, which nothing but blanks, comments and a few elements may
  // have come before.
  bool frameset_ok_ = true;
  bool lone_bracket_ = false;  // the markup step wrote a '<' that is text
  std::size_t nodes_ = 0;  // elements and comments written
};

}  // namespace

std::string bound_markup(std::string_view html) { return Rewriter(html).run(); }

}  // namespace vormell::extractor
