// polldeck-check: finds what is wrong with a questionnaire before its readers
// do.
#pragma once

#include <string>

#include "checker/findings.h"

// Loads the questionnaire at path exactly as Polldeck does and adds every
// problem and note to findings; text not in UTF-8 is taken to be in charset
// (see sourceCharset). False when the file cannot be read.
bool checkQuestionnaire(const std::string& path, const std::string& charset, Findings& findings);

// Runs one polldeck-check command line (argv[0] is the program's name) and
// returns its exit status: 0 when every file is clean (notes allowed), 1 when
// a problem was found, 2 on a usage error or a file that cannot be read. The
// report goes to con_out, usage and read failures to con_err; the notes on
// text not in UTF-8 name the console's POLLDECK_CHARSET.
int runCheck(int argc, const char* const* argv);
