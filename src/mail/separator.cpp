#include "mail/separator.h"

#include <vector>

#include "ascii.h"

namespace {

constexpr std::string_view kStart = "From ";
constexpr const char* kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

bool blank(char c) { return c == ' ' || c == '\t'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

template <std::size_t n>
bool isName(std::string_view word, const char* const (&names)[n]) {
  if (word.size() != 3) return false;
  for (const char* name : names)
    if (lower(word[0]) == name[0] && lower(word[1]) == name[1] && lower(word[2]) == name[2])
      return true;
  return false;
}

// A number of min to max digits no larger than most.
bool number(std::string_view word, std::size_t min, std::size_t max, int most) {
  if (word.size() < min || word.size() > max) return false;
  int value = 0;
  for (char c : word) {
    if (!isDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value <= most;
}

// HH:MM or HH:MM:SS.
bool isTime(std::string_view word) {
  if (word.size() != 5 && word.size() != 8) return false;
  if (word[2] != ':' || (word.size() == 8 && word[5] != ':')) return false;
  return number(word.substr(0, 2), 2, 2, 23) && number(word.substr(3, 2), 2, 2, 59) &&
         (word.size() == 5 || number(word.substr(6, 2), 2, 2, 60));
}

bool isYear(std::string_view word) { return number(word, 4, 4, 9999); }

// A zone by name (UTC, MET, PST, ...) or as an offset (+0100, -0500).
bool isZone(std::string_view word) {
  if (word.size() == 5 && (word[0] == '+' || word[0] == '-'))
    return number(word.substr(1), 4, 4, 9999);
  if (word.size() < 1 || word.size() > 5) return false;
  for (char c : word)
    if (!letter(c)) return false;
  return true;
}

// Whether the words from at on are a date: Day Mon DD HH:MM[:SS], the year
// with a time zone before or after it (a named one may take two words, as
// "MET DST" does), and nothing after that but a "remote from" note.
bool isDate(const std::vector<std::string_view>& w, std::size_t at) {
  if (w.size() < at + 5 || !isName(w[at], kDays) || !isName(w[at + 1], kMonths) ||
      !number(w[at + 2], 1, 2, 31) || !isTime(w[at + 3]))
    return false;
  std::size_t i = at + 4;
  for (int zones = 0; zones < 2 && i < w.size() && !isYear(w[i]) && isZone(w[i]); ++zones) ++i;
  if (i >= w.size() || !isYear(w[i])) return false;
  ++i;
  for (int zones = 0; zones < 2 && i < w.size() && isZone(w[i]); ++zones) ++i;
  return i == w.size() || (w[i] == "remote" && i + 1 < w.size() && w[i + 1] == "from");
}

}  // namespace

bool isMboxSeparator(std::string_view line) {
  if (line.size() > kLongestSeparator || line.substr(0, kStart.size()) != kStart) return false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The sender may be written with blanks in it, so the date is looked for
  // after each word.
  std::vector<std::string_view> w = words(line.substr(kStart.size()));
  if (line.size() <= kStart.size() || blank(line[kStart.size()])) return false;
  for (std::size_t at = 1; at < w.size(); ++at)
    if (isDate(w, at)) return true;
  return false;
}

bool startsHeaderField(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] > ' ' && line[n] < 127 && line[n] != ':') ++n;
  std::size_t colon = n;
  while (colon < line.size() && blank(line[colon])) ++colon;
  return n > 0 && colon < line.size() && line[colon] == ':';
}
