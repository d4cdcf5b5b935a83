/*
 * Draws one question with its answers numbered from 0 and turns the typed number into an answer
 * character, the group's count bounding both the list and the accepted replies.
 */
#include "interview/question.h"

#include <ostream>

#include "datastring/datastring.h"
#include "format.h"
#include "interview/keyboard.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "terminal.h"

char askUser(int q) {
  std::ostream& out = *con_out;
  beginScreen(out);
  out << "\n" << PD_SIGN;
  out << format("Question %d of %d\n~~~~~~~~~~~~~~~~~\n", q + 1, QUESTIONS);
  out << consoleText(questionText(q)) << "\n\n";
  std::size_t start = answerGroupStart(q);
  int count = answerCount(start);
  for (int n = 0; n < count; ++n) {
    // One blank before one-digit numbers lines them up with two-digit ones.
    if (n < 10) out << ' ';
    out << n << " -> " << consoleText(entryText(start + static_cast<std::size_t>(n))) << '\n';
  }
  out << format("\nPlease answer with 0 - %d: ", count - 1);
  int n = readNumberOrStop();
  // The number read is never negative, so the upper bound is enough: with 4 answers, 0 to 3 pass
  // and 4 gets the notice.
  if (n < count) return answerChar(n);
  out << format("Please choose between 0 and %d!\n", count - 1) << "\nPress return.";
  readLineOrStop();
  return 0;
}
