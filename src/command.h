// The command front end: the mode keyword, the usage text, error copies in the
// output file, and the one way a run ends.
#pragma once

#include <string>

// Thrown by cleanExit and caught by runPolldeck, so that every open file is
// closed and flushed on the way out.
struct ExitRequest {
  int status;
};

// Releases the questionnaire and ends the run with status. Never returns.
[[noreturn]] void cleanExit(int status);

// Writes message and a newline into out_file_name, emptying it first; does
// nothing when that file cannot be opened.
void writeError(const std::string& message);

// The usage text with message on the line below the product banner line.
std::string usageText(const std::string& message);

// Shows the usage text with message on the console and in out_file_name, then
// ends the run with status 1. (Named so because `template` is a C++ keyword.)
[[noreturn]] void showTemplate(const std::string& message);

// 1 for READ, 2 for EDIT, 3 for MAKE, ignoring case. Any other word ends the
// run through showTemplate.
int checkKeyWord(const std::string& word);

// Prints text followed by a newline on the error console.
void printErrorLine(const std::string& text);

// Runs one whole command line (argv[0] is the program's name) and returns its
// exit status. The console streams must be set.
int runPolldeck(int argc, const char* const* argv);
