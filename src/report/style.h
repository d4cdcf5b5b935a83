// Report styles: one row each, so that the word that chooses a style and the
// way it writes are decided in one place.
#pragma once

#include <string>

enum class ReportStyle { kAnsi, kMail, kPlain, kHtml, kCsv };

// The style READ's style word chooses: ANSI or MAIL in any case; any other
// word is plain.
ReportStyle reportStyleFor(const std::string& word);

// The style POLL's style word chooses: READ's, and HTML or CSV in any case.
ReportStyle pollStyleFor(const std::string& word);

// True when word names one of POLL's styles (ANSI, NOANSI, MAIL, HTML or CSV)
// in any case. POLL, newer than READ, refuses any other word rather than
// taking a misspelt one for plain text.
bool isPollStyleWord(const std::string& word);

// Makes style the one the report uses: sets its flag (ANSI, MAIL or NOANSI)
// and clears the others.
void useReportStyle(ReportStyle style);

// The style the flags name, tested in the order ANSI, MAIL; plain when neither is set.
ReportStyle chosenReportStyle();

// How READ's report writes a question and its answer (two %s) in style; the
// plain way for the styles only POLL has.
const char* answerBlockFormat(ReportStyle style);
