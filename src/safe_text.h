// Text that came from a message or a questionnaire, made safe to show on a
// terminal.
#pragma once

#include <string>
#include <string_view>

// text with the C1 controls as UTF-8 writes them (C2 80 to C2 9F) shown as
// '?', one for each; everything else as it stands.
std::string withoutC1(std::string_view text);

// text with every control character shown as '?': the codes 0-31 and 127,
// and the C1 controls as UTF-8 writes them (C2 80 to C2 9F), each one '?'.
// Single bytes 80 to 9F stay: in code page 437 they are letters.
std::string safeText(std::string_view text);
