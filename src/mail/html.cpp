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

// Elements that hold nothing, so that hiding one hides no text.
bool isVoid(std::string_view tag) {
  static constexpr std::string_view kTags[] = {"area",  "base",   "br",    "col",  "embed",
                                               "hr",    "img",    "input", "link", "meta",
                                               "param", "source", "track", "wbr"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// Elements that may stand in the head; any other starts the body.
bool belongsInHead(std::string_view tag) {
  static constexpr std::string_view kTags[] = {
      "base",     "basefont", "bgsound", "head",  "html",     "link", "meta",
      "noframes", "noscript", "script",  "style", "template", "title"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// tag stands in list, a list of names each with a blank on either side.
bool listed(std::string_view list, std::string_view tag) {
  if (tag.empty()) return false;
  std::size_t at = list.find(tag);
  while (at != std::string_view::npos &&
         (list[at - 1] != ' ' || at + tag.size() >= list.size() || list[at + tag.size()] != ' '))
    at = list.find(tag, at + 1);
  return at != std::string_view::npos;
}

// An element whose end tag HTML lets a writer leave out: the start tags and
// the end tags that end it then (a new item, the end of its list), and the
// elements inside it that open a level of their own, where those do not.
struct OptionalEnd {
  std::string_view name;
  std::string_view ended_by_start;
  std::string_view ended_by_end;
  std::string_view levels;
};

constexpr OptionalEnd kOptionalEnds[] = {
    {"li", " li ", " ul ol menu ", " ul ol menu "},
    {"dt", " dt dd ", " dl ", " dl "},
    {"dd", " dt dd ", " dl ", " dl "},
    {"tr", " tr tbody thead tfoot ", " table tbody thead tfoot ", " table "},
    {"td", " td th tr tbody thead tfoot ", " tr table tbody thead tfoot ", " table "},
    {"th", " td th tr tbody thead tfoot ", " tr table tbody thead tfoot ", " table "},
    {"option", " option optgroup ", " select datalist optgroup ", " "},
};

const OptionalEnd* optionalEnd(std::string_view tag) {
  for (const OptionalEnd& e : kOptionalEnds)
    if (e.name == tag) return &e;
  return nullptr;
}

// A style attribute longer than this is read only this far; real ones hold a
// few declarations.
constexpr std::size_t kLongestStyle = 4096;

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

// code in UTF-8, whatever its value.
void appendCode(std::uint32_t code, std::string& out) {
  if (code < 0x80)
    out += static_cast<char>(code);
  else
    appendUtf8(code, out);
}

// An attribute's value as the browser reads it: its character references
// decoded.
std::string attributeValue(std::string_view written) {
  std::string value;
  for (std::size_t i = 0; i < written.size(); ++i) {
    std::size_t end = written[i] == '&' ? written.find(';', i) : std::string_view::npos;
    std::uint32_t code = 0;
    if (end != std::string_view::npos && end - i <= kLongestName &&
        decode(written.substr(i + 1, end - i - 1), code)) {
      if (code != kNothing) appendCode(code, value);
      i = end;
    } else {
      value += written[i];
    }
  }
  return value;
}

int hexValue(char c) {
  char l = lower(c);
  return isDigit(c) ? c - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// CSS as its reader takes it: comments dropped, escapes (\6e, \n) undone,
// ASCII letters in lower case.
std::string plainCss(std::string_view css) {
  std::string plain;
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css.substr(i, 2) == "/*") {
      std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 1;
    } else if (css[i] == '\\' && i + 1 < css.size()) {
      std::uint32_t code = 0;
      std::size_t digits = 0;
      for (int d; digits < 6 && i + 1 < css.size() && (d = hexValue(css[i + 1])) >= 0;
           ++digits, ++i)
        code = code * 16 + static_cast<std::uint32_t>(d);
      if (digits == 0) {
        plain += lower(css[++i]);
        continue;
      }
      if (i + 1 < css.size() && isSpace(css[i + 1])) ++i;  // the blank that ends an escape
      if (code < 0x80)
        plain += lower(static_cast<char>(code));
      else if (code <= 0x10ffff)
        appendUtf8(code, plain);
    } else {
      plain += lower(css[i]);
    }
  }
  return plain;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What the declarations of a style attribute say of display: 0 nothing, 1
// none, 2 anything else. The last declaration counts, as in a browser.
int displayOf(std::string_view style) {
  std::string css = plainCss(attributeValue(style));
  int display = 0;
  for (std::size_t at = 0; at <= css.size();) {
    std::size_t end = std::min(css.find(';', at), css.size());
    std::string_view declaration(css.data() + at, end - at);
    at = end + 1;
    std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos || trimmed(declaration.substr(0, colon)) != "display")
      continue;
    std::string_view shown = trimmed(declaration.substr(colon + 1));
    std::size_t bang = shown.find('!');
    if (bang != std::string_view::npos && trimmed(shown.substr(bang + 1)) == "important")
      shown = trimmed(shown.substr(0, bang));
    if (!shown.empty()) display = shown == "none" ? 1 : 2;
  }
  return display;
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
        } else if (!isSpace(c) && c != '/') {
          attribute.assign(1, lower(c));
          state = State::kAttributeName;
        }
        break;
      case State::kAttributeName:
      case State::kAfterAttributeName:
        if (c == '=') {
          state = State::kBeforeValue;
        } else if (c == '>') {
          endAttribute();
          endTag(out);
        } else if (isSpace(c)) {
          state = State::kAfterAttributeName;
        } else if (c == '/' || state == State::kAfterAttributeName) {
          endAttribute();
          state = State::kTagRest;
          if (c != '/') take(std::string_view(&c, 1), out);
        } else if (attribute.size() < kLongestName) {
          attribute += lower(c);
        }
        break;
      case State::kBeforeValue:
        if (c == '"' || c == '\'') {
          quote = c;
          state = State::kValue;
        } else if (c == '>') {
          endAttribute();
          endTag(out);
        } else if (!isSpace(c)) {
          quote = 0;
          state = State::kValue;
          take(std::string_view(&c, 1), out);
        }
        break;
      case State::kValue:
        if (quote ? c == quote : isSpace(c)) {
          endAttribute();
          quote = 0;
          state = State::kTagRest;
        } else if (!quote && c == '>') {
          endAttribute();
          endTag(out);
        } else if (attribute == "style" && value.size() < kLongestStyle) {
          value += c;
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
          text(c, out);
        }
        break;
      case State::kRawText:
        if (lower(c) == raw_end[raw_matched]) {
          if (++raw_matched == raw_end.size()) {
            name.clear();
            end_tag = true;
            quote = 0;
            state = State::kTagRest;
          }
        } else {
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
    hidden_attribute = false;
    display = 0;
    state = State::kTagOpen;
  } else if (!hidden.empty()) {
    // Nothing of a hidden element's text shows, references and blanks included.
  } else if (c == '&') {
    name.clear();
    state = State::kReference;
  } else if (pre > 0 && c == '\n') {
    lineEnd(out);
  } else if (pre == 0 && isSpace(c)) {
    blank = blank || !line_start;
  } else {
    put(c, out);
  }
}

void HtmlText::put(char c, std::string& out) {
  if (!hidden.empty()) return;
  in_body = true;
  if (blank) out += ' ';
  blank = false;
  out += c;
  line_start = false;
}

void HtmlText::lineEnd(std::string& out) {
  if (!hidden.empty()) return;
  out += '\n';
  line_start = true;
  blank = false;
}

void HtmlText::endAttribute() {
  if (attribute == "hidden") {
    hidden_attribute = true;
  } else if (attribute == "style" && display == 0) {
    // Of two style attributes the first counts; of none, nothing.
    display = displayOf(value);
    if (display == 0) display = -1;
  }
  attribute.clear();
  value.clear();
}

void HtmlText::endHidden() {
  hidden.clear();
  hidden_depth = 0;
}

// Whether the tag is inside the hidden element or is its end; false when the
// tag ends the element by following it (a list's next item, the list's end,
// the body after the head), and is then a tag like any other.
bool HtmlText::keepsHidden() {
  if (end_tag && (name == "body" || name == "html")) {
    endHidden();
    return false;
  }
  bool ends = false;
  bool own_end = end_tag && name == hidden && hidden_depth == 1;
  if (hidden == "head") {
    ends = !end_tag && !name.empty() && !belongsInHead(name);
    own_end = end_tag && name == "head";
  } else if (hidden == "p") {
    // A paragraph holds no block: the next one, or the end of what holds it, ends it.
    ends = name != "br" && name != "p" && endsLine(name);
    ends = ends || (!end_tag && name == "p");
  } else if (const OptionalEnd* optional = optionalEnd(hidden)) {
    if (hidden_depth == 1)
      ends = listed(end_tag ? optional->ended_by_end : optional->ended_by_start, name);
    if (!ends && listed(optional->levels, name)) hidden_depth += end_tag ? -1 : 1;
  } else if (name == hidden && !own_end) {
    hidden_depth += end_tag ? -1 : 1;
  }
  if (ends || own_end) endHidden();
  return !ends;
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
  if (!hidden.empty() && keepsHidden()) return;
  if (!end_tag && !name.empty()) {
    bool hides = display == 1 || (hidden_attribute && display <= 0) || name == "template" ||
                 (name == "head" && !in_body);
    if (hides) {
      if (!isVoid(name)) {
        hidden = name;
        hidden_depth = 1;
      }
      return;
    }
    if (!belongsInHead(name)) in_body = true;
  }
  if (name == "pre") pre = end_tag ? std::max(pre - 1, 0) : pre + 1;
  if (endsLine(name)) {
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
