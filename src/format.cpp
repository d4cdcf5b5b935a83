/*
 * Builds message texts in memory and compares words, keeping no state between calls.
 */
#include "format.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    std::vector<char> buf(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, again);
    text.assign(buf.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

std::string quoted(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  // "a\n\nb" becomes "> a\n>\n> b\n"; a final newline starts no further line, and empty text stays
  // empty.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += end == start ? ">" : "> " + text.substr(start, end - start);
    out += "\n";
    start = end + 1;
  }
  return out;
}

bool sameIgnoringCase(const std::string& word, const char* keyword) {
  std::size_t i = 0;
  for (; i < word.size() && keyword[i]; ++i) {
    // toupper is undefined for negative values, which a plain char may hold.
    unsigned char a = static_cast<unsigned char>(word[i]);
    unsigned char b = static_cast<unsigned char>(keyword[i]);
    if (std::toupper(a) != std::toupper(b)) return false;
  }
  // Both must end together, so a mere prefix does not match.
  return i == word.size() && keyword[i] == '\0';
}
