// ASCII letters and digits as the file formats Polldeck reads write them,
// whatever the locale says of other bytes.
#pragma once

#include <cstddef>
#include <string_view>

// Whether text begins with start, byte for byte.
inline bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// c as a small letter when it is a capital A to Z; every other byte as it is.
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same word in any case of their ASCII letters, as the
// names and keywords of mail headers and MIME are.
inline bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
