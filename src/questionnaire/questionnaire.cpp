/*
 * Turns a questionnaire's text into offsets that the lookups read it through. The header is
 * checked first, then one scan writes terminators into the text and fills both indexes; the answer
 * groups come last, since they need the terminators and the line index. A lookup that finds text
 * returns a pointer into the questionnaire's own string, good only while that string stays
 * unchanged. The overloads without a questionnaire argument use the shared one, which readCFG
 * replaces.
 */
#include "questionnaire/questionnaire.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "paths.h"
#include "polldeck.h"
#include "safe_text.h"

namespace {

bool isDigits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int numberAt(const std::string& text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool headerIsSound(const std::string& text) {
  std::size_t end = text.find('\n');
  std::size_t length = end == std::string::npos ? text.size() : end;
  // Measuring only up to the first newline keeps the fixed positions read below inside the header
  // line.
  if (length < kHeaderLength) return false;
  return text[kFirstSlashAt] == '/' && text[kSecondSlashAt] == '/' &&
         isDigits(text, kQuestionsAt, kQuestionDigits) && isDigits(text, kSlotsAt, kSlotDigits);
}

}  // namespace

std::string missingQuestionnaireMessage(const std::string& path) {
  return format(
      "Can't open \"%s\"...\nAre you sure you've installed a cfg file for this PD-string?...\n",
      safeText(path).c_str());
}

// For 2 questions and 4 slots, "X001/002/0004@ Q?\nYes\nNo\n@ R?\nOk\n" gives question starts 15
// and 27 and line entries 18, 22, 25 and 30. Entry 25 is the second '@' itself, which both ends
// the first answer group and opens the next question. The final newline would add entry 33, but
// the slots are full.
void indexQuestionnaire(std::string& text, std::size_t length, std::size_t questions,
                        std::size_t slots, std::vector<std::size_t>& question_index,
                        std::vector<std::size_t>& line_index) {
  question_index.clear();
  line_index.clear();
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '@') {
      if (i + 1 < length) text[i + 1] = '\0';
      if (question_index.size() < questions) question_index.push_back(i + 2);
      // Resumes at the question text's first character, which is tested for a newline but not for
      // another '@', so an empty question still ends its line.
      i += 2;
      if (i >= length) break;
    }
    if (text[i] == '\n') {
      text[i] = '\0';
      if (line_index.size() < slots) line_index.push_back(i + 1);
    }
  }
}

// Each group starts just past the previous separator: entries Yes, No, @, Ok give {0, 2} and {3,
// 1}. Once the index runs out, the remaining questions get a count of 0, so each header question
// has a group.
void recordAnswerGroups(Questionnaire& cfg) {
  cfg.answer_groups.clear();
  cfg.answer_groups.reserve(static_cast<std::size_t>(cfg.questions));
  std::size_t group = 0;
  for (int q = 0; q < cfg.questions; ++q) {
    cfg.answer_groups.push_back({group, answerCount(cfg, group)});
    group = nextAnswerGroup(cfg, group);
  }
}

bool parseQuestionnaire(std::string text, Questionnaire& q) {
  if (!headerIsSound(text)) return false;
  Questionnaire loaded;
  loaded.number = text.substr(kNumberAt, kNumberDigits);
  loaded.questions = numberAt(text, kQuestionsAt, kQuestionDigits);
  loaded.slots = numberAt(text, kSlotsAt, kSlotDigits);
  std::size_t length = text.size();
  loaded.text = std::move(text);
  loaded.text.push_back('\0');
  loaded.question_index.reserve(static_cast<std::size_t>(loaded.questions));
  loaded.line_index.reserve(static_cast<std::size_t>(loaded.slots));
  indexQuestionnaire(loaded.text, length, static_cast<std::size_t>(loaded.questions),
                     static_cast<std::size_t>(loaded.slots), loaded.question_index,
                     loaded.line_index);
  recordAnswerGroups(loaded);
  q = std::move(loaded);
  return true;
}

std::string questionnaireFolder(const std::string& typed) {
  if (typed.empty() || isPathSeparator(typed.back()) || !isFolder(typed)) return typed;
  return typed + kPathSeparator;
}

LoadResult loadQuestionnaire(const std::string& path, Questionnaire& q) {
  std::string text;
  if (!readDosFile(path, text)) return LoadResult::kUnreadable;
  return parseQuestionnaire(std::move(text), q) ? LoadResult::kLoaded : LoadResult::kMalformed;
}

Failure missingFailure(const std::string& path) {
  return failureOf(ModeKind::kMissing, missingQuestionnaireMessage(path));
}

Failure malformedFailure() {
  return {ModeKind::kMalformed, std::string(kWrongCfgMessage) + "\n", "", 20};
}

void failMalformed() { failWith(malformedFailure()); }

bool loadFailed(LoadResult result, const std::string& path, Failure& failure) {
  if (result == LoadResult::kUnreadable) failure = missingFailure(path);
  if (result == LoadResult::kMalformed) failure = malformedFailure();
  return result != LoadResult::kLoaded;
}

void readCFG(const std::string& path) {
  ANSWERS = 0;
  QUESTIONS = 0;
  try {
    Questionnaire loaded;
    LoadResult result = loadQuestionnaire(path, loaded);
    Failure failure;
    if (loadFailed(result, path, failure)) failWith(failure);
    // Must come before the move below, which takes the number out of loaded; a PREFIX already set
    // is kept.
    if (PREFIX.empty()) PREFIX = madePrefix(loaded.number);
    questionnaire = std::move(loaded);
  } catch (const std::bad_alloc&) {
    // With ec, a failed size query is reported rather than thrown out of this handler; the message
    // then gets 0.
    std::error_code ec;
    auto needed = std::filesystem::file_size(path, ec);
    failWith(outOfMemoryMessage(ec ? 0 : static_cast<long long>(needed)));
  }
}

const char* questionText(const Questionnaire& cfg, int q) {
  if (q < 0 || static_cast<std::size_t>(q) >= cfg.question_index.size()) return "";
  std::size_t at = cfg.question_index[static_cast<std::size_t>(q)];
  // An '@' as the file's last character records a start one past the terminator, which this test
  // turns into an empty text.
  return at < cfg.text.size() ? cfg.text.c_str() + at : "";
}

const char* entryText(const Questionnaire& cfg, std::size_t k) {
  if (k >= cfg.line_index.size()) return "";
  std::size_t at = cfg.line_index[k];
  return at < cfg.text.size() ? cfg.text.c_str() + at : "";
}

bool isSeparator(const Questionnaire& cfg, std::size_t k) {
  // The scan writes a terminator behind an '@' that begins a line, so its entry reads exactly "@",
  // whatever question text follows.
  return k < cfg.line_index.size() && std::strcmp(entryText(cfg, k), "@") == 0;
}

std::size_t nextAnswerGroup(const Questionnaire& cfg, std::size_t start) {
  std::size_t k = start;
  while (k < cfg.line_index.size() && !isSeparator(cfg, k)) ++k;
  return k < cfg.line_index.size() ? k + 1 : k;
}

const AnswerGroup& answerGroup(const Questionnaire& cfg, int q) {
  return cfg.answer_groups[static_cast<std::size_t>(q)];
}

const char* answerText(const Questionnaire& cfg, int q, int n) {
  return entryText(cfg, answerGroup(cfg, q).first + static_cast<std::size_t>(n));
}

std::size_t answerGroupStart(const Questionnaire& cfg, int q) {
  if (q >= 0 && static_cast<std::size_t>(q) < cfg.answer_groups.size())
    return answerGroup(cfg, q).first;
  // Past the header's questions the groups are counted from the start.
  std::size_t k = 0;
  // Stops early once the index is used up; the entry returned then reads as empty. A negative q
  // skips the loop and gives 0.
  for (int g = 0; g < q && k < cfg.line_index.size(); ++g) k = nextAnswerGroup(cfg, k);
  return k;
}

// The index's end closes a group too, so a last group without a separator is counted in full. A
// start at a separator gives 0.
int answerCount(const Questionnaire& cfg, std::size_t start) {
  std::size_t k = start;
  while (k < cfg.line_index.size() && !isSeparator(cfg, k)) ++k;
  return static_cast<int>(k - start);
}

const char* questionText(int q) { return questionText(questionnaire, q); }
const char* entryText(std::size_t k) { return entryText(questionnaire, k); }
bool isSeparator(std::size_t k) { return isSeparator(questionnaire, k); }
std::size_t answerGroupStart(int q) { return answerGroupStart(questionnaire, q); }
int answerCount(std::size_t start) { return answerCount(questionnaire, start); }
std::size_t nextAnswerGroup(std::size_t start) { return nextAnswerGroup(questionnaire, start); }
