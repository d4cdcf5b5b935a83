#include "poll/escape.h"

#include "safe_text.h"

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (char c : safeText(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string csvField(std::string_view text) {
  std::string safe = safeText(text);
  // A spreadsheet shows a cell that starts with "'" as the text after it, so
  // "=HYPERLINK(...)" from a questionnaire stays words and never a formula.
  // The tab and the CR that also start one are '?' by now.
  if (!safe.empty() && std::string_view("=+-@").find(safe.front()) != std::string_view::npos)
    safe.insert(0, 1, '\'');
  if (safe.find_first_of(",\"\r\n") == std::string::npos) return safe;
  std::string out = "\"";
  for (char c : safe) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}
