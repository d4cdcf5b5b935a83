#include "charset.h"

#include "safe_text.h"

std::size_t utf8LengthAt(std::string_view text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  // The length of the sequence c leads, and the range its second byte must
  // lie in, which rules out overlong forms, surrogates and code points past
  // U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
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
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::size_t utf8ErrorAt(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8LengthAt(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string utf8Lines(std::string_view text, const std::string& charset) {
  if (utf8ErrorAt(text) == std::string_view::npos) return std::string(text);
  // Line by line, so that a report on questionnaires of both kinds shows each right.
  std::string shown;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // A character set such as ISO-8859-1 has the C1 controls as single bytes,
    // which would come out of the conversion as controls a terminal obeys.
    shown += utf8ErrorAt(line) == std::string_view::npos ? std::string(line)
                                                         : withoutC1(toUtf8(line, charset));
    if (line.size() == text.size()) break;
    shown += '\n';
    text.remove_prefix(line.size() + 1);
  }
  return shown;
}
