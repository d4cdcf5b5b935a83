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
#include "mail/mailbox.h"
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
  // A mail program delivering into the file waits for the save, or the
  // save for it, from the look at what was read to the rename.
  held.lockLikeMail(startsMailbox(held.bytes), [&held] {
    *con_err << format("\"%s\" is locked by a mail program; waiting until it is free...\n",
                       safeText(held.path).c_str())
             << std::flush;
  });
  ReplaceFailure failure = ReplaceFailure::kChanged;
  if (held.unchanged()) {
    std::string bytes;
    EditSave save = editedBytes(held.bytes, found, amem, bytes);
    if (save == EditSave::kUnplaced) {
      reason = format("The datastring in \"%s\" cannot be changed where it stands...\n",
                      safeText(held.path).c_str());
      return false;
    }
    // The datastring was found by the file's name: the held file must be
    // the one that holds it, or it has changed since.
    if (save != EditSave::kElsewhere) failure = held.replace(bytes);
  }
  held.unlockLikeMail();
  reason = replaceRefusal(held.path, failure);
  return failure == ReplaceFailure::kNone;
}

void saveDatastring(HeldFile& held, const Datastring& found) {
  std::string reason;
  if (!saveInto(held, found, reason)) {
    *con_err << reason;
    showUnsavedDatastring(out_file_name);
  }
  *con_out << "Your new Polldeck datastring has been saved succesfully...\n";
}

// Why EDIT must not replace what stamp tells of the file at path: its new
// file would leave a pipe's or a device's reader waiting, and take the place
// of one of a file's names only. Empty when it may.
std::string refusalFor(const std::string& path, const FileStamp& stamp) {
  if (stamp.pipe)
    return format("\"%s\" is a named pipe, not a message file...\n", safeText(path).c_str());
  if (stamp.device)
    return format("\"%s\" is a device, not a message file...\n", safeText(path).c_str());
  if (stamp.regular && stamp.names > 1)
    return format(
        "\"%s\" is one of %llu names of one file (hard links); a saved edit would reach this "
        "name only, so EDIT will not change it...\n",
        safeText(path).c_str(), stamp.names);
  return "";
}

// Ends the run with refusal, when there is one.
void refuse(const std::string& refusal) {
  if (refusal.empty()) return;
  *con_err << refusal << std::flush;
  cleanExit(1);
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

void refuseWhatEditCannotReplace(const std::string& path) {
  FileSpot spot;
  ReplaceFailure found = findSpot(path, spot);
  if (found == ReplaceFailure::kForeignLink) refuse(replaceRefusal(path, found));
  FileStamp stamp;
  if (found == ReplaceFailure::kNone && stampAt(spot, stamp)) refuse(refusalFor(path, stamp));
}

EditSave editedBytes(std::string_view read, const Datastring& found, const std::string& answers,
                     std::string& bytes) {
  bool holds_it = putAnswersInPlace(read, found, answers, bytes);
  bool written_anew = bytesBeginWithBanner(read);
  if (!holds_it) {
    bytes.clear();
    return written_anew ? EditSave::kElsewhere : EditSave::kUnplaced;
  }
  if (!written_anew) return EditSave::kInPlace;
  bytes = dosFileBytes(editedFileText(found.prefix + answers));
  return EditSave::kAnew;
}

void holdToEdit(const std::string& path, HeldFile& held) {
  HeldFile::Result result = held.hold(path, false);
  if (result == HeldFile::kBusy) {
    *con_err << format("\"%s\" is being edited by another Polldeck; waiting until it is saved...\n",
                       safeText(path).c_str())
             << std::flush;
    result = held.hold(path, true);
  }
  if (result == HeldFile::kRefused) refuse(held.refusal);
  // What stands at the name may have changed since it was first looked at.
  if (result == HeldFile::kHeld) refuse(refusalFor(path, held.stamp));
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
