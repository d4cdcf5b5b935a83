// What the questionnaire checker reports, and the helpers that place and
// quote its findings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Finding {
  std::size_t line = 0;  // in the author's file, counting from 1
  std::string text;
  bool note = false;      // information only; does not count as a problem
  std::size_t order = 0;  // when it was found, for findings on the same line
};

// The findings of one file. Only the first kKept in line order are kept, so
// that a file made of nothing but faults cannot take all memory; the rest are
// only counted.
struct Findings {
  static constexpr std::size_t kKept = 1000;

  void push_back(Finding finding);
  // The kept findings in line order; those of one line in the order found.
  const std::vector<Finding>& inLineOrder();
  // Problems found, kept or not (notes are not problems).
  std::size_t problems = 0;
  // Findings found but not kept.
  std::size_t dropped = 0;

 private:
  void keepFirst(std::size_t count);
  std::vector<Finding> kept;
};

// text in double quotes, control characters written as \xNN, and cut short
// with "..." after 60 characters, so that any file can be quoted safely.
std::string shown(std::string_view text);

// "1 question", "7 questions".
std::string counted(std::size_t n, const char* noun);

// The lines of a questionnaire's text (CR dropped, cut at Ctrl-Z), as its
// author numbers them.
struct LineMap {
  explicit LineMap(const std::string& text);
  // The line that holds the character at offset, counting from 1; an offset
  // at the very end belongs to the last line.
  std::size_t lineOf(std::size_t offset) const;
  // The offset where line starts.
  std::size_t startOf(std::size_t line) const { return starts[line - 1]; }
  // The line's characters without its newline.
  std::string_view lineText(std::size_t line) const;

  const std::string& text;
  std::vector<std::size_t> starts;
};
