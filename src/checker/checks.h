// The questionnaire checker's separate looks at one file. Each appends what it
// finds; check.cpp runs them and puts the findings in line order.
#pragma once

#include <string>

#include "checker/findings.h"
#include "polldeck.h"

// The file's bytes as stored: a Ctrl-Z with text after it, CRs without LF, NUL
// bytes, and LF-only line ends in a file written with CR LF (notes).
void checkBytes(const std::string& bytes, Findings& findings);

// Every control character in the text Polldeck reads past the header's
// columns, with its column: the
// codes 0-31 and 127 (a tab too, but not the line ends, nor the CR and NUL
// that checkBytes reports), and in a line that is valid UTF-8 the C1 controls
// as it writes them. The console shows each as '?'; report files keep it.
void checkControls(const std::string& bytes, Findings& findings);

// Text that is not valid UTF-8, once per file (a note): a UTF-8 terminal shows
// it converted from charset (see sourceCharset), and the note names the iconv
// command that converts the file at path.
void checkCharacterSet(const std::string& bytes, const std::string& path,
                       const std::string& charset, Findings& findings);

// The header line of text (the file as Polldeck reads it). loaded tells
// whether Polldeck accepted it.
void checkHeader(const std::string& text, bool loaded, Findings& findings);

// The file name: PD<three digits>.cfg, with the header's number.
void checkFileName(const std::string& path, const std::string& text, Findings& findings);

// The body of text, which the loader took as loaded: the header's counts
// against what the body holds, stray '@', and every question's text and
// answers as the loader would index them with the counts that would be right.
void checkBody(const std::string& text, const LineMap& lines, const Questionnaire& loaded,
               Findings& findings);
