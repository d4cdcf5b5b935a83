#include "poll/results.h"

std::string pollResults(const PollTally& tally, ReportStyle style, TextRule shown) {
  if (style == ReportStyle::kHtml) return htmlResults(tally);
  if (style == ReportStyle::kCsv) return csvResults(tally, shown);
  return textResults(tally, style, shown);
}
