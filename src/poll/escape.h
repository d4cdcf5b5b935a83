// Texts made safe for the formats POLL writes beside plain text.
#pragma once

#include <string>
#include <string_view>

// text for HTML element content and attribute values: & < > " ' as
// character references, control characters as '?'.
std::string htmlEscaped(std::string_view text);

// text as one CSV text field: control characters as '?' (a tab or a CR too,
// which would start a formula); a "'" in front when it then starts with a
// character that makes a spreadsheet read the cell as a formula ('=', '+',
// '-' or '@'); then quoted with its quotation
// marks doubled when it holds a comma, a quotation mark, a CR or an LF.
// Numbers are written as they are, never through it.
std::string csvField(std::string_view text);
