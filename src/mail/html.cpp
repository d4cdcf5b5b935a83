/*
 * Turns HTML into plain text one character at a time. take switches on state, and because the
 * place within a tag, comment or reference is kept in the object, a piece may end anywhere.
 * Characters outside markup go to text, which starts tags and references; endTag and reference
 * then act on the name collected. A collapsible blank is only noted in blank, and put writes it
 * before the next character. finish belongs after the last take.
 */
#include "mail/html.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "ascii.h"

namespace {

// Tag and reference names Polldeck knows are shorter than this; longer ones
// are kept only this far.
constexpr std::size_t kLongestName = 32;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }

// <br> and both ends of every block that a reader shows on lines of its own.
bool endsLine(std::string_view tag) {
  static constexpr std::string_view kTags[] = {
      "address", "article",  "aside",      "blockquote", "br",     "center", "dd",   "div", "dl",
      "dt",      "fieldset", "figcaption", "figure",     "footer", "form",   "h1",   "h2",  "h3",
      "h4",      "h5",       "h6",         "header",     "hr",     "li",     "main", "nav", "ol",
      "p",       "pre",      "section",    "table",      "tr",     "ul"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The end tag of an element whose content a reader never sees, or empty.
std::string_view hiddenUntil(std::string_view tag) {
  // The '>' is left out, so that "</script >" is found too; take skips what follows up to the '>'.
  if (tag == "script") return "</script";
  if (tag == "style") return "</style";
  if (tag == "title") return "</title";
  return {};
}

constexpr std::uint32_t kNoBreakSpace = 0xa0;
constexpr std::uint32_t kReplacement = 0xfffd;
constexpr std::uint32_t kNothing = 0;  // the soft hyphen: not shown

struct Named {
  std::string_view name;
  std::uint32_t code;
};

// The named references mail writers' programs use.
constexpr Named kNamed[] = {{"amp", '&'},      {"lt", '<'},        {"gt", '>'},
                            {"quot", '"'},     {"apos", '\''},     {"nbsp", kNoBreakSpace},
                            {"ensp", 0x2002},  {"emsp", 0x2003},   {"thinsp", 0x2009},
                            {"shy", kNothing}, {"copy", 0xa9},     {"reg", 0xae},
                            {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
                            {"ndash", 0x2013}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
                            {"sbquo", 0x201a}, {"ldquo", 0x201c},  {"rdquo", 0x201d},
                            {"bdquo", 0x201e}, {"laquo", 0xab},    {"raquo", 0xbb},
                            {"euro", 0x20ac},  {"pound", 0xa3},    {"yen", 0xa5},
                            {"cent", 0xa2},    {"sect", 0xa7},     {"para", 0xb6},
                            {"deg", 0xb0},     {"middot", 0xb7},   {"bull", 0x2022},
                            {"times", 0xd7},   {"divide", 0xf7},   {"plusmn", 0xb1},
                            {"iexcl", 0xa1},   {"iquest", 0xbf},   {"auml", 0xe4},
                            {"ouml", 0xf6},    {"uuml", 0xfc},     {"Auml", 0xc4},
                            {"Ouml", 0xd6},    {"Uuml", 0xdc},     {"szlig", 0xdf},
                            {"aacute", 0xe1},  {"agrave", 0xe0},   {"eacute", 0xe9},
                            {"egrave", 0xe8},  {"ccedil", 0xe7},   {"ntilde", 0xf1},
                            {"aring", 0xe5},   {"Aring", 0xc5},    {"aelig", 0xe6},
                            {"AElig", 0xc6},   {"oslash", 0xf8},   {"Oslash", 0xd8}};

// The code point of a reference's name (without '&' and ';'), false when it
// names none Polldeck knows.
bool decode(std::string_view name, std::uint32_t& code) {
  if (name.size() < 2 || name[0] != '#') {
    for (const Named& n : kNamed)
      if (n.name == name) return code = n.code, true;
    return false;
  }
  bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // Eight digits keep value within 32 bits: hex ones give at most 0xffffffff, decimal ones
  // 99999999.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = isDigit(c) ? c - '0' : hex && isAlpha(c) && lower(c) <= 'f' ? lower(c) - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  // A number that is no character (zero, a surrogate, above 0x10ffff) still counts as decoded, so
  // U+FFFD is shown and not the source.
  bool valid = value != 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
  code = valid ? value : kReplacement;
  return true;
}

// Needs a code of at least 0x80, as the shortest form written is two bytes; reference handles
// smaller ones itself. 0x20ac gives e2 82 ac: its top four bits are 2, the middle six 2 and the
// last six 0x2c.
void appendUtf8(std::uint32_t code, std::string& out) {
  if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
  } else {
    if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    }
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  }
  out += static_cast<char>(0x80 | (code & 0x3f));
}

bool showsAsBlank(std::uint32_t code) {
  return code == kNoBreakSpace || code == 0x2002 || code == 0x2003 || code == 0x2009;
}

}  // namespace

void HtmlText::take(std::string_view html, std::string& out) {
  for (char c : html) {
    switch (state) {
      case State::kText:
        text(c, out);
        break;
      case State::kTagOpen:
        if (c == '/') {
          end_tag = true;
          state = State::kTagName;
        } else if (c == '!') {
          dashes = 0;
          state = State::kBang;
        } else if (c == '?') {
          state = State::kTagRest;
        } else if (isAlpha(c)) {
          name.assign(1, lower(c));
          state = State::kTagName;
        } else {
          // "a < b": not a tag.
          state = State::kText;
          // state must be kText before this, because text may change it again: in "<<b>" the
          // second '<' opens a tag.
          put('<', out);
          text(c, out);
        }
        break;
      case State::kTagName:
        if (isAlnum(c)) {
          if (name.size() < kLongestName) name += lower(c);
        } else if (c == '>') {
          endTag(out);
        } else {
          state = State::kTagRest;
        }
        break;
      case State::kTagRest:
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          endTag(out);
        }
        break;
      case State::kBang:
        if (c == '-' && ++dashes == 2) {
          dashes = 0;
          state = State::kComment;
        } else if (c == '>') {
          state = State::kText;
        } else if (c != '-') {
          name.clear();  // a declaration such as <!DOCTYPE html>
          state = State::kTagRest;
        }
        break;
      case State::kComment:
        if (c == '-') {
          ++dashes;
        } else {
          // The dashes must stand right before the '>', but more than two will do, as in "--->".
          if (c == '>' && dashes >= 2) state = State::kText;
          dashes = 0;
        }
        break;
      case State::kReference:
        if (c == ';') {
          state = State::kText;
          reference(out);
        } else if ((isAlnum(c) || (c == '#' && name.empty())) && name.size() < kLongestName) {
          name += c;
        } else {
          // No reference after all: the text stands as written.
          state = State::kText;
          put('&', out);
          for (char n : name) put(n, out);
          // The character that broke off the reference is read afresh, so a '<' or '&' here starts
          // a tag or another reference.
          text(c, out);
        }
        break;
      case State::kRawText:
        if (lower(c) == raw_end[raw_matched]) {
          if (++raw_matched == raw_end.size()) {
            // With no name and end_tag set, endTag does nothing at the '>' but return to kText.
            name.clear();
            end_tag = true;
            quote = 0;
            state = State::kTagRest;
          }
        } else {
          // '<' stands only at the start of raw_end, so a failed match can resume only at this
          // character: in "<</style" the second '<' counts as the first one matched.
          raw_matched = c == '<' ? 1 : 0;
        }
        break;
    }
  }
}

// A lone '<' at the end is text, while a tag or comment left open is dropped, as is a blank still
// due. pre, line_start and blank keep their values, so another document needs a new HtmlText.
void HtmlText::finish(std::string& out) {
  if (state == State::kReference) {
    put('&', out);
    for (char n : name) put(n, out);
  } else if (state == State::kTagOpen) {
    put('<', out);
  }
  state = State::kText;
}

void HtmlText::text(char c, std::string& out) {
  if (c == '<') {
    name.clear();
    end_tag = false;
    quote = 0;
    state = State::kTagOpen;
  } else if (c == '&') {
    name.clear();
    state = State::kReference;
  } else if (pre > 0 && c == '\n') {
    lineEnd(out);
  } else if (pre == 0 && isSpace(c)) {
    // Blanks at the start of a line are dropped, and a further one changes nothing: "a", two
    // spaces and "b" give "a b".
    blank = blank || !line_start;
  } else {
    put(c, out);
  }
}

void HtmlText::put(char c, std::string& out) {
  if (blank) out += ' ';
  blank = false;
  out += c;
  line_start = false;
}

// Clearing blank drops collapsed blanks at the end of a line.
void HtmlText::lineEnd(std::string& out) {
  out += '\n';
  line_start = true;
  blank = false;
}

void HtmlText::endTag(std::string& out) {
  state = State::kText;
  if (!end_tag) {
    raw_end = hiddenUntil(name);
    if (!raw_end.empty()) {
      raw_matched = 0;
      state = State::kRawText;
      return;
    }
  }
  // Below 0, the next <pre> would only bring the depth back to 0 and its line ends would be lost.
  if (name == "pre") pre = end_tag ? std::max(pre - 1, 0) : pre + 1;
  if (endsLine(name)) {
    // br ends even an empty line, the others only one with something on it: "<p>a</p><p>b</p>"
    // leaves no empty line between a and b, "a<br><br>b" leaves one.
    if (name == "br" || !line_start) lineEnd(out);
  } else if (name == "td" || name == "th") {
    blank = blank || !line_start;  // cells stand apart
  }
}

void HtmlText::reference(std::string& out) {
  std::uint32_t code = 0;
  if (!decode(name, code)) {
    put('&', out);
    for (char n : name) put(n, out);
    put(';', out);
  } else if (code == kNothing) {
    // A soft hyphen shows only where a line is broken.
  } else if (showsAsBlank(code)) {
    // Put rather than passed to text, so that these are not merged: two in a row give two spaces,
    // even at the start of a line.
    put(' ', out);
  } else if (code < 0x80 && isSpace(static_cast<char>(code))) {
    // A blank given by number follows the rules for blanks in the source: &#10; is merged outside
    // <pre> and ends the line inside it.
    text(static_cast<char>(code), out);
  } else if (code < 0x80) {
    // Through text, the '<' of &lt; would open a tag.
    put(static_cast<char>(code), out);
  } else {
    std::string bytes;
    appendUtf8(code, bytes);
    // The first byte goes through put to bring out the blank due; the others must follow it
    // directly.
    put(bytes[0], out);
    out.append(bytes, 1, std::string::npos);
  }
}
