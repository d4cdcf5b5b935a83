// ASCII letters and digits as the file formats Polldeck reads write them,
// whatever the locale says of other bytes.
#pragma once

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// c as a small letter when it is a capital A to Z; every other byte as it is.
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
