#include "web/json.h"

#include "format.h"

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at s[i], or 0: no overlong forms, no
// surrogates, nothing past U+10FFFF.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  unsigned char second = static_cast<unsigned char>(s[i + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!isContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
  return length;
}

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
    } else if (std::size_t length = utf8Length(text, i)) {
      json.append(text.substr(i, length));
      i += length;
      continue;
    } else {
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
