/*
 * Gathers the findings of one file and helps to place and quote them. Findings pile up unsorted as
 * they are pushed; they are sorted by line, then by order found, when the list reaches twice its
 * limit or the report asks for it. LineMap indexes the line starts once and holds only a reference
 * to the text, which must outlive it unchanged.
 */
#include "checker/findings.h"

#include <algorithm>

#include "format.h"
#include "safe_text.h"

std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size();) {
    // The limit counts bytes of text, not the longer escapes written for them.
    if (i >= kShown) {
      quoted += "...";
      break;
    }
    // Both bytes of a C1 control as UTF-8 writes it are written out, so that
    // the report itself never holds one.
    std::size_t control = controlLengthAt(text, i);
    if (control == 0) quoted += text[i++];
    for (; control > 0; --control)
      quoted += format("\\x%02x", static_cast<unsigned char>(text[i++]));
  }
  return quoted + "\"";
}

void Findings::push_back(Finding finding) {
  if (!finding.note) ++problems;
  // Kept plus dropped is the number found so far, so order goes on rising after a cut: 1000 kept
  // and 1000 dropped give 2000.
  finding.order = kept.size() + dropped;
  kept.push_back(std::move(finding));
  if (kept.size() == 2 * kKept) keepFirst(kKept);
}

const std::vector<Finding>& Findings::inLineOrder() {
  keepFirst(kKept);
  return kept;
}

void Findings::keepFirst(std::size_t count) {
  std::sort(kept.begin(), kept.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.order < b.order;
  });
  if (kept.size() > count) {
    dropped += kept.size() - count;
    kept.resize(count);
  }
}

std::string counted(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

LineMap::LineMap(const std::string& all) : text(all) {
  starts.push_back(0);
  // A newline that ends the text starts no further line.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
}

std::size_t LineMap::lineOf(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                  starts.begin());
}

std::string_view LineMap::lineText(std::size_t line) const {
  std::size_t start = startOf(line);
  std::size_t end = line < starts.size() ? starts[line] : text.size();
  if (end > start && text[end - 1] == '\n') --end;
  return std::string_view(text).substr(start, end - start);
}
