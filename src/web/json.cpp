/*
 * Builds JSON by appending to strings: text is escaped and quoted first, while arrays and objects
 * join values that are JSON already. An object keeps its unfinished text in fields; its typed
 * methods all go through raw, which puts in the comma, the name and the value, and done closes a
 * copy, so the object itself stays open for more.
 */
#include "web/json.h"

#include "charset.h"
#include "format.h"

namespace {

const char* shortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string json = "\"";
  json.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (const char* escape = shortEscape(text[i])) {
      json += escape;
    } else if (c < 0x20 || c == 0x7F) {
      json += format("\\u%04x", c);
    } else if (c < 0x80) {
      json += text[i];
    } else if (std::size_t length = utf8LengthAt(text, i)) {
      // A valid sequence is copied whole and i passes all of it: C3 A9 moves i by 2, past the
      // single step at the loop's end.
      json.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      // One U+FFFD for each bad byte: i then moves by one, so a good character right after it is
      // still read.
      json += "\xEF\xBF\xBD";
    }
    ++i;
  }
  return json + "\"";
}

std::string jsonArray(const std::vector<std::string>& values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i) json += (i ? "," : "") + values[i];
  return json + "]";
}

JsonObject& JsonObject::raw(const char* name, const std::string& json) {
  // fields starts as "{" alone, so a size above 1 means that a field is there already.
  if (fields.size() > 1) fields += ',';
  fields += jsonString(name) + ":" + json;
  return *this;
}

JsonObject& JsonObject::text(const char* name, std::string_view value) {
  return raw(name, jsonString(value));
}

JsonObject& JsonObject::flag(const char* name, bool value) {
  return raw(name, value ? "true" : "false");
}

JsonObject& JsonObject::number(const char* name, long long value) {
  return raw(name, std::to_string(value));
}
