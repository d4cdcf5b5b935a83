// Texts made safe for the formats POLL writes beside plain text.
#pragma once

#include <string>
#include <string_view>

// text for HTML element content and attribute values: & < > " ' as
// character references, control characters as '?'.
std::string htmlEscaped(std::string_view text);

// text as one CSV field: control characters as '?', then quoted with its
// quotation marks doubled when it holds a comma, a quotation mark, a CR or an LF.
std::string csvField(std::string_view text);
