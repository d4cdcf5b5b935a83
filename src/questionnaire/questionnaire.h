// Questionnaire (CFG) files: loading, and the lookups every mode reads texts through.
#pragma once

#include <cstddef>
#include <string>

// Loads the questionnaire at path into filebuffer, qmem and umem, sets
// QUESTIONS and ANSWERS, and builds PREFIX from the header's number when PREFIX
// is empty. Returns only on success: an unreadable file ends the run with
// status 1, a malformed header with status 20.
void readCFG(const std::string& path);

// Question q's text; empty for a question the index never reached.
const char* questionText(int q);

// The text of line-index entry k; empty past the last filled slot.
const char* entryText(std::size_t k);

// True when line-index entry k is the separator "@" that ends an answer group.
bool isSeparator(std::size_t k);

// The line-index entry where question q's answers begin.
std::size_t answerGroupStart(int q);

// The number of answers in the group that begins at entry start.
int answerCount(std::size_t start);

// The entry just past the group that begins at start, its separator included.
std::size_t nextAnswerGroup(std::size_t start);
