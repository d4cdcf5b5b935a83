#include "interview/edit.h"

#include <ostream>

#include "datastring/datastring.h"
#include "datastring/placement.h"
#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "held_file.h"
#include "interview/keyboard.h"
#include "interview/make.h"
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

// Writes the new datastring into the held file; the reason it was not saved
// otherwise (empty when only the writing failed). What was read is looked at
// again, and the file at its name right before the rename.
bool saveInto(HeldFile& held, const Datastring& found, std::string& reason) {
  if (!held.held()) return false;
  ReplaceFailure failure = ReplaceFailure::kChanged;
  if (held.unchanged()) {
    // A file as MAKE and EDIT write it is written anew; any other (a
    // signature, a mail) keeps all it holds but the answers.
    std::string bytes;
    if (dosBytesBeginWith(held.bytes, PD_SIGN)) {
      bytes = dosFileBytes(editedFileText(PREFIX + amem));
    } else if (!putAnswersInPlace(held.bytes, found, amem, bytes)) {
      reason = format("The datastring in \"%s\" cannot be changed where it stands...\n",
                      held.path.c_str());
      return false;
    }
    failure = held.replace(bytes);
  }
  reason = replaceRefusal(held.path, failure);
  return failure == ReplaceFailure::kNone;
}

void saveDatastring(HeldFile& held, const Datastring& found) {
  std::string reason;
  if (!saveInto(held, found, reason)) {
    *con_err << reason << format("Can't write to \"%s\"...\n", out_file_name.c_str())
             << "Your new Polldeck datastring:\n\n"
             << safeText(PREFIX + amem) << "\n\n"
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

void holdToEdit(const std::string& path, HeldFile& held) {
  HeldFile::Result result = held.hold(path, false);
  if (result == HeldFile::kBusy) {
    *con_err << format("\"%s\" is being edited by another Polldeck; waiting until it is saved...\n",
                       path.c_str())
             << std::flush;
    result = held.hold(path, true);
  }
  if (result != HeldFile::kRefused) return;
  *con_err << held.refusal << std::flush;
  cleanExit(1);
}

void editDatastring(HeldFile& held) {
  const Datastring found{PREFIX, amem, ""};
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
  saveDatastring(held, found);
}
