/*
 * Finds control characters byte by byte and puts a single '?' in place of each, with one shared
 * test for the two-byte form.
 */
#include "safe_text.h"

namespace {

bool isC1At(std::string_view text, std::size_t i) {
  // The bound comes first, so a C2 that ends the text is an ordinary byte.
  if (i + 1 >= text.size() || static_cast<unsigned char>(text[i]) != 0xC2) return false;
  unsigned char next = static_cast<unsigned char>(text[i + 1]);
  return next >= 0x80 && next <= 0x9F;
}

}  // namespace

std::size_t controlLengthAt(std::string_view text, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 32 || c == 127) return 1;
  return isC1At(text, i) ? 2 : 0;
}

std::string withoutC1(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isC1At(text, i)) {
      kept += '?';
      ++i;
    } else {
      kept += text[i];
    }
  }
  return kept;
}

std::string safeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t control = controlLengthAt(text, i);
    safe += control > 0 ? '?' : text[i];
    // C2 85 gives one '?' and moves i by 2, so its second byte is not copied.
    i += control > 0 ? control : 1;
  }
  return safe;
}
