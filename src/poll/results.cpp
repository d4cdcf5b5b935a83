#include "poll/results.h"

std::string pollResults(const PollTally& tally, ReportStyle style) {
  if (style == ReportStyle::kHtml) return htmlResults(tally);
  if (style == ReportStyle::kCsv) return csvResults(tally);
  return textResults(tally, style);
}
