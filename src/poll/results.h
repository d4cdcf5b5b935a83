// POLL's report in its text styles, and in HTML and CSV.
#pragma once

#include <string>

#include "poll/tally.h"
#include "report/style.h"
#include "safe_text.h"

// The whole report for tally in style, with "\n" line ends. Plain text with
// bars of '#' (kPlain), the same quoted with "> " for a reply (kMail), with
// the questions in colour (kAnsi), one self-contained HTML page (kHtml), or
// CSV records (kCsv). Every text from a questionnaire is shown safely: in
// the text styles and CSV as shown makes it (safeText for a file, consoleText
// for the console), on the HTML page converted to UTF-8 (from charset, see
// sourceCharset, where it is not UTF-8 already) and then by safeText.
std::string pollResults(const PollTally& tally, ReportStyle style, TextRule shown,
                        const std::string& charset);

// The widest a bar of '#' gets, for an answer every writer chose.
inline constexpr int kBarWidth = 20;

// How many '#' show votes out of writers.
int barLength(long long votes, long long writers);

// votes out of writers in per cent, one decimal: "16.7%"; "0.0%" when nobody voted.
std::string share(long long votes, long long writers);

// The styles one by one.
std::string textResults(const PollTally& tally, ReportStyle style, TextRule shown);
std::string htmlResults(const PollTally& tally, const std::string& charset);
std::string csvResults(const PollTally& tally, TextRule shown);
