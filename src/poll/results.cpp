/*
 * Chooses the report's writer by style; every style but HTML and CSV falls through to the text
 * writer.
 */
#include "poll/results.h"

std::string pollResults(const PollTally& tally, ReportStyle style, TextRule shown,
                        const std::string& charset) {
  if (style == ReportStyle::kHtml) return htmlResults(tally, charset);
  if (style == ReportStyle::kCsv) return csvResults(tally, shown);
  return textResults(tally, style, shown);
}
