#include "report/style.h"

#include "format.h"
#include "polldeck.h"

namespace {

struct StyleRow {
  ReportStyle style;
  const char* word;  // the style word that chooses it (READ takes any other word for plain)
  bool read_too;     // READ has it, not only POLL
  int* flag;         // the flag READ's report is told the style by
  const char* answer_block;
};

// In the order the words are compared and the flags tested.
const StyleRow kStyles[] = {
    {ReportStyle::kAnsi, "ANSI", true, &ANSI, "\x1b[32m%s\x1b[0m\n%s\n\n"},
    {ReportStyle::kMail, "MAIL", true, &MAIL, "> %s\n%s\n\n"},
    {ReportStyle::kPlain, "NOANSI", true, &NOANSI, "%s\n%s\n\n"},
    {ReportStyle::kHtml, "HTML", false, nullptr, "%s\n%s\n\n"},
    {ReportStyle::kCsv, "CSV", false, nullptr, "%s\n%s\n\n"},
};

const StyleRow* rowNamed(const std::string& word, bool poll) {
  for (const StyleRow& row : kStyles)
    if ((poll || row.read_too) && sameIgnoringCase(word, row.word)) return &row;
  return nullptr;
}

ReportStyle styleFor(const std::string& word, bool poll) {
  const StyleRow* row = rowNamed(word, poll);
  return row ? row->style : ReportStyle::kPlain;
}

const StyleRow& rowOf(ReportStyle style) {
  for (const StyleRow& row : kStyles)
    if (row.style == style) return row;
  return kStyles[2];
}

}  // namespace

ReportStyle reportStyleFor(const std::string& word) { return styleFor(word, false); }

ReportStyle pollStyleFor(const std::string& word) { return styleFor(word, true); }

bool isPollStyleWord(const std::string& word) { return rowNamed(word, true) != nullptr; }

void useReportStyle(ReportStyle style) {
  for (const StyleRow& row : kStyles)
    if (row.flag) *row.flag = row.style == style ? 1 : 0;
}

ReportStyle chosenReportStyle() {
  for (const StyleRow& row : kStyles)
    if (row.flag && *row.flag) return row.style;
  return ReportStyle::kPlain;
}

const char* answerBlockFormat(ReportStyle style) { return rowOf(style).answer_block; }
