#include "interview/edit.h"

#include <ostream>

#include "datastring/datastring.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "interview/keyboard.h"
#include "interview/question.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "safe_text.h"
#include "terminal.h"

namespace {

// The list pauses after every twentieth line past the first.
constexpr int kPageLines = 20;

void showQuestionList() {
  std::ostream& out = *con_out;
  out << "Pick a question to edit...\n";
  for (int i = 0; i < QUESTIONS; ++i) {
    out << format("%d. ", i + 1) << consoleText(questionText(i)) << '\n';
    if (i != 0 && i % kPageLines == 0) {
      out << "press return";
      readCharOrStop();
    }
  }
  out << format("\nPlease select within 1 - %d: ", QUESTIONS);
}

// Asks question q again and stores the answer in amem.
void changeAnswer(int q) {
  char answer = 0;
  while (answer == 0) answer = askUser(q);
  setAnswer(amem, q, answer);
}

// The end of input here counts as "no".
bool wantsAnother() {
  *con_out << "\nDo you want to edit another question (y/N): ";
  std::string line;
  if (!readKeyboardLine(line)) {
    // The prompt line was never ended by the user; end it for the notice.
    *con_out << '\n';
    return false;
  }
  return line == "y" || line == "Y";
}

void saveDatastring() {
  std::string datastring = PREFIX + amem;
  if (!replaceDosFile(out_file_name, editedFileText(datastring))) {
    *con_err << format("Can't write to \"%s\"...\n", out_file_name.c_str())
             << "Your new Polldeck datastring:\n\n"
             << safeText(datastring) << "\n\n"
             << std::flush;
    cleanExit(1);
  }
  *con_out << "Your new Polldeck datastring has been saved succesfully...\n";
}

}  // namespace

void setAnswer(std::string& answers, int q, char answer) {
  std::size_t at = static_cast<std::size_t>(q);
  if (answers.size() <= at) answers.resize(at + 1, answerChar(0));
  answers[at] = answer;
}

std::string editedFileText(const std::string& datastring) {
  return std::string(PD_SIGN) + "Your new Polldeck datastring:\n\n" + datastring + "\n\n";
}

void editDatastring() {
  bool go_on = true;
  while (go_on) {
    showQuestionList();
    int choice = readNumberOrStop();
    if (choice >= 1 && choice <= QUESTIONS) {
      changeAnswer(choice - 1);
      go_on = wantsAnother();
    } else {
      *con_out << format("Sithin 1 - %d!!\n\npr!ess peturn.", QUESTIONS);
      readLineOrStop();
    }
  }
  saveDatastring();
}
