// The command front end: the mode keyword, the usage text and the dispatch to
// the modes. It sits on top; how a run ends lives in exit.h below every mode.
#pragma once

#include <string>

// The usage text with message on the line below the product banner line.
std::string usageText(const std::string& message);

// What --help shows: the usage text of every mode.
std::string helpText();

// Shows the usage text with message on the console and in out_file_name, then
// ends the run with status 1. (Named so because `template` is a C++ keyword.)
[[noreturn]] void showTemplate(const std::string& message);

// 1 for READ, 2 for EDIT, 3 for MAKE, 4 for POLL, ignoring case. Any other word ends the
// run through showTemplate.
int checkKeyWord(const std::string& word);

// Runs one whole command line (argv[0] is the program's name) and returns its
// exit status. The console streams must be set.
int runPolldeck(int argc, const char* const* argv);
