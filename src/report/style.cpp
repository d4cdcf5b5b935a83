#include "report/style.h"

#include "format.h"
#include "polldeck.h"

namespace {

struct StyleRow {
  ReportStyle style;
  const char* word;  // the style word that chooses it; nullptr: any other word
  int* flag;
  const char* answer_block;
};

// In the order the words are compared and the flags tested.
const StyleRow kStyles[] = {
    {ReportStyle::kAnsi, "ANSI", &ANSI, "\x1b[32m%s\x1b[0m\n%s\n\n"},
    {ReportStyle::kMail, "MAIL", &MAIL, "> %s\n%s\n\n"},
    {ReportStyle::kPlain, nullptr, &NOANSI, "%s\n%s\n\n"},
};

const StyleRow& rowOf(ReportStyle style) {
  for (const StyleRow& row : kStyles)
    if (row.style == style) return row;
  return kStyles[2];
}

}  // namespace

ReportStyle reportStyleFor(const std::string& word) {
  for (const StyleRow& row : kStyles)
    if (row.word && sameIgnoringCase(word, row.word)) return row.style;
  return ReportStyle::kPlain;
}

void useReportStyle(ReportStyle style) {
  for (const StyleRow& row : kStyles) *row.flag = row.style == style ? 1 : 0;
}

ReportStyle chosenReportStyle() {
  for (const StyleRow& row : kStyles)
    if (*row.flag) return row.style;
  return ReportStyle::kPlain;
}

const char* answerBlockFormat(ReportStyle style) { return rowOf(style).answer_block; }
