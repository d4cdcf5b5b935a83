#include "safe_text.h"

std::string withoutC1(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (static_cast<unsigned char>(text[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
      kept += '?';
      ++i;
    } else {
      kept += text[i];
    }
  }
  return kept;
}

std::string safeText(std::string_view text) {
  std::string safe = withoutC1(text);
  for (char& c : safe) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return safe;
}
