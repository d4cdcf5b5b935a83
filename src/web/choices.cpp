/*
 * Splits the text at its commas and turns each place into a number, or -1 where it is not a plain
 * decimal one.
 */
#include "web/choices.h"

namespace {

constexpr std::size_t kMostDigits = 4;

int choiceOf(std::string_view field) {
  // At most four digits keep n within 9999, so the sum below cannot overflow.
  if (field.empty() || field.size() > kMostDigits) return -1;
  int n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::vector<int> parseChoices(std::string_view text) {
  std::vector<int> choices;
  // Empty text means no questions at all, whereas "," gives {-1, -1} and "2," gives {2, -1}.
  if (text.empty()) return choices;
  for (;;) {
    std::size_t comma = text.find(',');
    choices.push_back(choiceOf(text.substr(0, comma)));
    if (comma == std::string_view::npos) return choices;
    text.remove_prefix(comma + 1);
  }
}
