// Making a datastring from answer numbers and changing one answer, as MAKE
// and EDIT do.
#include "format.h"
#include "lib/handles.h"
#include "questionnaire/questionnaire.h"

namespace {

// The number of answers question q of cfg has; -1 when cfg has no question q.
int answersOf(const Questionnaire& cfg, int q) {
  // The range is checked first, so that answerGroup is never asked for a question that cfg does
  // not have.
  if (q < 0 || q >= cfg.questions) return -1;
  return answerGroup(cfg, q).count;
}

int make(polldeck_set& set, const std::string& number, const Choices& choices, char** datastring) {
  Made made = makeFile(set.shelf, number, choices);
  if (int status = statusOf(made.result, set.error)) return status;
  // This relies on makeFile having succeeded: the entry is used without a check for null.
  const Questionnaire& cfg = findOnShelf(set.shelf, number)->cfg;
  // The count must be settled before made.answered is used as an index below. With 3 answers for 5
  // questions, the first question without an answer would be 3, and choices[3] does not exist.
  if (choices.size() != static_cast<std::size_t>(cfg.questions))
    return fail(set.error, POLLDECK_BAD_ANSWER,
                format("Questionnaire %s has %d questions, not %d", number.c_str(), cfg.questions,
                       static_cast<int>(choices.size())));
  if (!made.complete) {
    // MAKE's string stops before the first question without a valid answer.
    int q = static_cast<int>(made.answered);
    return fail(set.error, POLLDECK_BAD_ANSWER,
                format("Question %d has no answer %d", q, choices[static_cast<std::size_t>(q)]));
  }
  if (!handOut(made.datastring, datastring)) throw std::bad_alloc();
  return POLLDECK_OK;
}

int edit(polldeck_set& set, std::string_view message, int q, int a, char** datastring) {
  // The message is looked up before anything is changed, because its questionnaire gives the
  // ranges that q and a are checked against.
  Found found = findForEdit(set.shelf, message);
  if (int status = statusOf(found.result, set.error)) return status;
  const Questionnaire& cfg = found.entry->cfg;
  int answers = answersOf(cfg, q);
  if (answers < 0)
    return fail(set.error, POLLDECK_BAD_ANSWER,
                format("Questionnaire %s has no question %d", found.datastring.number.c_str(), q));
  // Answers count from 0: a question with 5 answers takes 0 to 4.
  if (a < 0 || a >= answers)
    return fail(set.error, POLLDECK_BAD_ANSWER, format("Question %d has no answer %d", q, a));
  // One entry for each question, with -1 where no new answer is given. For 4 questions, q 2 and a
  // 1 this becomes -1, -1, 1, -1.
  Choices choices(static_cast<std::size_t>(cfg.questions), -1);
  choices[static_cast<std::size_t>(q)] = a;
  Edited edited = editMessage(set.shelf, message, choices);
  if (int status = statusOf(edited.result, set.error)) return status;
  if (!handOut(edited.datastring, datastring)) throw std::bad_alloc();
  return POLLDECK_OK;
}

}  // namespace

extern "C" {

int polldeck_make(polldeck_set* set, const char* number, const int* answers, size_t count,
                  char** datastring) {
  // These checks stay outside guarded, since a null set has no error to write to. Null answers
  // pass when count is 0 and make an empty list.
  if (!set || !number || (!answers && count) || !datastring) return POLLDECK_INVALID;
  return guarded(set->error, [&] {
    Choices choices(answers, answers + count);
    return make(*set, number, choices, datastring);
  });
}

int polldeck_edit(polldeck_set* set, const char* message, size_t size, int q, int a,
                  char** datastring) {
  if (!set || (!message && size) || !datastring) return POLLDECK_INVALID;
  return guarded(set->error, [&] { return edit(*set, bytesOf(message, size), q, a, datastring); });
}

}  // extern "C"
