// JSON texts for the page's script: questionnaire and message texts reach the
// browser as JSON strings, so that no text is ever read there as markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// text as a JSON string, quotation marks included: '"' and '\' escaped,
// control characters as \n, \t and so on or \u00XX, DEL as \u007f. Valid UTF-8
// stands as it is; a byte that is not part of a valid UTF-8 sequence (a
// questionnaire in a DOS code page) becomes U+FFFD, as the browser shows it.
std::string jsonString(std::string_view text);

// An array of values that are JSON texts already.
std::string jsonArray(const std::vector<std::string>& values);

// A JSON object built field by field, in order.
struct JsonObject {
  JsonObject& text(const char* name, std::string_view value);  // a string
  JsonObject& raw(const char* name, const std::string& json);  // JSON as it stands
  JsonObject& flag(const char* name, bool value);
  JsonObject& number(const char* name, long long value);
  std::string done() const { return fields + "}"; }

  std::string fields = "{";
};
