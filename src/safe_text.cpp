#include "safe_text.h"

std::string safeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      safe += '?';
      ++i;
    } else if (c < 32 || c == 127) {
      safe += '?';
    } else {
      safe += text[i];
    }
  }
  return safe;
}
