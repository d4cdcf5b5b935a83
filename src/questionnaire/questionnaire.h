// Questionnaire (CFG) files: loading, and the lookups every mode reads texts through.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outcome.h"
#include "polldeck.h"
#include "questionnaire/layout.h"

enum class LoadResult { kLoaded, kUnreadable, kMalformed };

// What READ and EDIT say when the questionnaire file at path cannot be opened.
std::string missingQuestionnaireMessage(const std::string& path);

// What they say when a questionnaire's header is malformed.
inline constexpr const char* kWrongCfgMessage = "Wrong CFG file!";

// The questionnaire file at path cannot be opened: its message on the
// console and in the output file, status 1.
Failure missingFailure(const std::string& path);

// A questionnaire's header is malformed: its message on the error console
// only, status 20.
Failure malformedFailure();

// Says so on the error console (only there) and ends the run with status 20.
[[noreturn]] void failMalformed();

// Why the questionnaire that loading path gave result for cannot be used, in
// failure; false when it was loaded.
bool loadFailed(LoadResult result, const std::string& path, Failure& failure);

// The folder as typed that questionnaire file names are joined to. A folder
// typed without its closing separator gets one, so that "questionnaires"
// finds questionnaires/PD001.cfg rather than questionnairesPD001.cfg;
// anything that names no folder stays as typed, and so do the messages that
// name it.
std::string questionnaireFolder(const std::string& typed);

// Loads questionnaire text as read from its file (CRs dropped, cut at a
// Ctrl-Z) into q. False when the header is malformed; q is then untouched.
// Throws std::bad_alloc when memory runs out.
bool parseQuestionnaire(std::string text, Questionnaire& q);

// Reads the file at path and loads it into q. Nothing is reported and the run
// goes on, so that one process can load many questionnaires. Throws
// std::bad_alloc when memory runs out.
LoadResult loadQuestionnaire(const std::string& path, Questionnaire& q);

// Loads the questionnaire at path into the modes' questionnaire (filebuffer,
// qmem, umem, QUESTIONS and ANSWERS) and builds PREFIX from the header's number
// when PREFIX is empty. Returns only on success: an unreadable file ends the
// run with status 1, a malformed header with status 20.
void readCFG(const std::string& path);

// The scan the loader runs over a questionnaire's text: writes terminators
// into the first length characters of text and lists where question texts and
// line-index entries start, at most questions and slots of each. An '@' opens
// a question: the character after it is dropped and the text starts two places
// on. Every newline ends a line, and the next line enters the line index,
// unless that newline was the dropped character.
void indexQuestionnaire(std::string& text, std::size_t length, std::size_t questions,
                        std::size_t slots, std::vector<std::size_t>& question_index,
                        std::vector<std::size_t>& line_index);

// Records in cfg the answer group of each of its header's questions, from its
// line index.
void recordAnswerGroups(Questionnaire& cfg);

// Question q's text; empty for a question the index never reached.
const char* questionText(const Questionnaire& cfg, int q);

// The text of line-index entry k; empty past the last filled slot.
const char* entryText(const Questionnaire& cfg, std::size_t k);

// True when line-index entry k is the separator "@" that ends an answer group.
bool isSeparator(const Questionnaire& cfg, std::size_t k);

// Question q's answer group, as the loader recorded it; q is one of the
// header's questions (0 to cfg.questions - 1).
const AnswerGroup& answerGroup(const Questionnaire& cfg, int q);

// The text of answer n of question q (n below its answer group's count).
const char* answerText(const Questionnaire& cfg, int q, int n);

// The line-index entry where question q's answers begin.
std::size_t answerGroupStart(const Questionnaire& cfg, int q);

// The number of answers in the group that begins at entry start.
int answerCount(const Questionnaire& cfg, std::size_t start);

// The entry just past the group that begins at start, its separator included.
std::size_t nextAnswerGroup(const Questionnaire& cfg, std::size_t start);

// The same lookups in the questionnaire the modes work on.
const char* questionText(int q);
const char* entryText(std::size_t k);
bool isSeparator(std::size_t k);
std::size_t answerGroupStart(int q);
int answerCount(std::size_t start);
std::size_t nextAnswerGroup(std::size_t start);
