// Text that came from a message or a questionnaire, made safe to show on a
// terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the control character that starts at text[i]: 1 for the
// codes 0-31 and 127, 2 for a C1 control as UTF-8 writes it (C2 80 to C2 9F),
// 0 for anything else. Single bytes 80 to 9F are none: in code page 437 they
// are letters.
std::size_t controlLengthAt(std::string_view text, std::size_t i);

// text with the C1 controls as UTF-8 writes them (C2 80 to C2 9F) shown as
// '?', one for each; everything else as it stands.
std::string withoutC1(std::string_view text);

// text with every control character that controlLengthAt finds shown as one
// '?'. This is the one rule for text from outside that reaches a terminal.
std::string safeText(std::string_view text);

// How one place shows the texts of a questionnaire: safeText, consoleText
// (terminal.h), or the questionnaire's bytes as they are.
using TextRule = std::string (*)(std::string_view text);
