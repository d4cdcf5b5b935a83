// printf-style formatting into a string, for the program's fixed message texts.
#pragma once

#include <string>

#if defined(__GNUC__)
#define PD_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PD_PRINTF(f, a)
#endif

std::string format(const char* fmt, ...) PD_PRINTF(1, 2);

// Every line of text quoted for a reply with "> "; an empty line gets the
// bare mark.
std::string quoted(const std::string& text);

// True when word and keyword are the same letters, ignoring case.
bool sameIgnoringCase(const std::string& word, const char* keyword);
