#include "mail/flowed.h"

#include <algorithm>

namespace {

// Quote marks shown before a line at most; deeper quotes are cut to this many.
constexpr std::size_t kMostQuoteMarks = 64;

}  // namespace

void FlowedText::take(std::string_view flowed, std::string& out) {
  for (char c : flowed) {
    if (c == '\r') continue;
    if (at_start) {
      if (c == '>') {
        ++depth;
        continue;
      }
      startContent(out);
    }
    if (c == '\n') {
      endLine(out);
    } else if (c == ' ' && stuffing) {
      stuffing = false;
    } else if (c == ' ') {
      // Only the last blank of a run can end a flowed line.
      if (held) out += ' ';
      held = true;
      ++blanks;
    } else {
      if (held) out += ' ';
      if (separator >= 0) separator = blanks == 0 && c == '-' && separator < 2 ? separator + 1 : -1;
      held = false;
      blanks = 0;
      stuffing = false;
      out += c;
    }
  }
}

void FlowedText::finish(std::string& out) {
  if (at_start && depth > 0) startContent(out);
  if (held) out += ' ';
  held = false;
}

// The quote marks are counted: the line either goes on with the flowed line
// before it or starts a line of its own with them.
void FlowedText::startContent(std::string& out) {
  at_start = false;
  stuffing = true;
  if (joining && depth == flowed_depth) {
    joining = false;
    return;
  }
  // A flowed line followed by another quote depth ends there after all.
  if (joining) out += '\n';
  joining = false;
  if (depth > 0) {
    out.append(std::min(depth, kMostQuoteMarks), '>');
    out += ' ';
  }
}

void FlowedText::endLine(std::string& out) {
  bool signature_separator = separator == 2 && blanks == 1;
  if (held && !signature_separator) {
    if (!delsp) out += ' ';
    joining = true;
    flowed_depth = depth;
  } else {
    if (held) out += ' ';
    out += '\n';
  }
  held = false;
  blanks = 0;
  depth = 0;
  separator = 0;
  at_start = true;
}
