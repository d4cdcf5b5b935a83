// The process-wide state of one Polldeck run and the texts every mode shares.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Where one question's answers stand in a questionnaire's line index.
struct AnswerGroup {
  std::size_t first = 0;  // the entry of its first answer
  int count = 0;          // how many answers it has
};

// A loaded questionnaire: its whole text with terminators written in, the two
// indexes of offsets into it, which hold only the slots the scan filled, and
// each question's answer group as the loader found it there.
struct Questionnaire {
  std::string number;  // the header's characters 1-3, as they stand
  int questions = 0;   // the header's question count
  int slots = 0;       // the header's line-index slot count
  std::string text;
  std::vector<std::size_t> question_index;  // where each question's text starts
  std::vector<std::size_t> line_index;      // where each answer or separator line starts
  std::vector<AnswerGroup> answer_groups;   // one for each of the header's questions
};

// The questionnaire the modes work on, which readCFG loads, and the names
// their routines know its parts by.
extern Questionnaire questionnaire;
extern std::string& filebuffer;
extern std::vector<std::size_t>& qmem;  // where each question's text starts
extern std::vector<std::size_t>& umem;  // where each answer or separator line starts
extern int& QUESTIONS;                  // the header's question count
extern int& ANSWERS;                    // the header's line-index slot count

// The datastring being made, read or edited.
extern std::string PREFIX;
extern std::string amem;

// Receives the usage text and the copies of error messages; empty until main sets it.
extern std::string out_file_name;

// Report style: main sets exactly one of them for READ.
extern int ANSI;
extern int MAIL;
extern int NOANSI;

extern const char* const PD_SIGN;
// The product banner line, a usage text's first line.
extern const char* const kProductBannerLine;
extern const char* const vers;

// The console. main points these at the standard streams; tests swap them.
extern std::istream* con_in;
extern std::ostream* con_out;
extern std::ostream* con_err;

// Puts every variable above back to its state at program start (console excluded).
void resetState();
