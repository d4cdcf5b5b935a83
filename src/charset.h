// Character sets: whether text is UTF-8, and questionnaire text written in
// another character set (a DOS code page, most often) converted to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character set questionnaires written on DOS are in, and what text is
// converted from when no other is named or the system has no converter for it.
inline constexpr const char* kDosCodePage = "CP437";

// Where the first byte of text that is not part of valid UTF-8 stands, or npos
// when all of text is valid UTF-8 (ASCII included). Overlong forms, surrogates
// and code points past U+10FFFF are not valid.
std::size_t utf8ErrorAt(std::string_view text);

// The length of the valid UTF-8 sequence that starts at text[i] (1 for
// ASCII), or 0 when none does there.
std::size_t utf8LengthAt(std::string_view text, std::size_t i);

// The name questionnaire text is converted from: charset when the system can
// convert from it, else "CP437".
std::string sourceCharset(const std::string& charset);

// text converted from sourceCharset(charset) to UTF-8. A byte that cannot be
// converted becomes '?'.
std::string toUtf8(std::string_view text, const std::string& charset);

// text in UTF-8: each line that is not valid UTF-8 converted from
// sourceCharset(charset), without the C1 controls such a conversion can make;
// the other lines as they are.
std::string utf8Lines(std::string_view text, const std::string& charset);
