// The question screen, MAKE's interview and EDIT's loop driven by arbitrary
// keyboard bytes over small questionnaires of our own.
//
// Input: a choice byte, then the keyboard bytes. The choice byte's low three
// bits pick the questionnaire, the next two the datastring EDIT starts from.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "polldeck.h"

namespace {

// A questionnaire's file text beside the answer counts it was built from, so the checks can judge
// replies without parsing the text.
struct FuzzQuestionnaire {
  std::string text;
  std::vector<int> answers;  // the answer count of each question
};

// Writes each question as its text, its answers and a closing "@". The header holds the number of
// questions and of question and answer lines, leaving the "@" lines out: {2, 2} gives 3 + 3 lines,
// so "/001/002/0006".
FuzzQuestionnaire build(const char* number, const std::vector<int>& answers, bool header_at = true) {
  FuzzQuestionnaire q{"/" + std::string(number) + "/", answers};
  std::string body;
  int lines = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    body += "Question " + std::to_string(i + 1) + "?\n";
    for (int a = 0; a < answers[i]; ++a) body += "Answer " + std::to_string(a) + "\n";
    body += "@\n";
    lines += answers[i] + 1;
  }
  char counts[16];
  std::snprintf(counts, sizeof counts, "%03zu/%04d", answers.size(), lines);
  q.text += counts;
  q.text += header_at ? "@\n" : "\n";
  q.text += body;
  return q;
}

// The entry at index i must carry number i + 1, because the entry point derives file names and
// numbers from the index. With eight entries the remainder takes just the choice byte's low three
// bits; a ninth would mix in the bits that pick EDIT's datastring.
const std::vector<FuzzQuestionnaire>& questionnaires() {
  static const std::vector<FuzzQuestionnaire> all = [] {
    std::vector<FuzzQuestionnaire> q;
    q.push_back(build("001", {2, 2}));
    q.push_back(build("002", {3, 1, 2}));
    // A question without answers accepts no reply at all.
    q.push_back(build("003", {2, 0, 2}));
    q.push_back(build("004", {}));
    q.push_back(build("005", {12}));
    // Long enough for the EDIT list to pause after its 21st line.
    q.push_back(build("006", std::vector<int>(23, 2)));
    q.push_back(build("007", std::vector<int>(45, 3)));
    q.push_back(build("008", {1}));
    return q;
  }();
  return all;
}

// Replies are capital letters counted from 'A': a count of 12 allows 'A' to 'L', a count of 0
// nothing.
bool isAnswer(char c, int count) {
  for (int n = 0; n < count; ++n)
    if (c == static_cast<char>('A' + n)) return true;
  return false;
}


// Runs MAKE on the keyboard bytes and checks the file it leaves, whether it finished or ran out of
// input.
void checkMake(const FuzzQuestionnaire& q, const std::string& number, std::string_view keyboard) {
  const ScratchDir& dir = scratch();
  // A file left by an earlier input could otherwise pass for this run's output.
  removeFile("made.txt");
  RunResult run = runInProcess({"MAKE", dir.file("PD" + number + ".cfg"), dir.file("made.txt")},
                               std::string(keyboard));
  std::string head =
      dos(std::string(PD_SIGN) + "Put the following (tag)line in all your future messages.\n\n" +
          "... PD" + number + ":");
  std::string made = dir.read("made.txt");
  // The head is required even of a run that stopped early; once it matches, the substr below
  // starts within the file.
  if (made.compare(0, head.size(), head) != 0) fail("MAKE's file without its head", run);
  std::string answers = made.substr(head.size());
  if (run.status == 0) {
    // The datastring's own line end and one empty line make these four bytes; what remains must be
    // one letter per question.
    if (answers.size() < 4 || answers.compare(answers.size() - 4, 4, "\r\n\r\n") != 0)
      fail("MAKE's file does not end with an empty line", run);
    answers.resize(answers.size() - 4);
    if (answers.size() != q.answers.size()) fail("MAKE wrote a wrong number of answers", run);
    const std::string done = "Done! Your Polldeck datastring has been generated.\n\n";
    if (!run.err.empty() || run.out.size() < done.size() ||
        run.out.compare(run.out.size() - done.size(), done.size(), done) != 0)
      fail("MAKE ended without its closing line", run);
  } else if (run.status != 1 || run.err != kNoMoreInput || answers.size() >= q.answers.size()) {
    // Running out of input is accepted only with at least one question unanswered, so
    // questionnaire 004, which has none, has to finish.
    fail("MAKE ended with an unexpected status", run);
  }
  // Both branches above leave no more answers than questions, which keeps the index into q.answers
  // in range.
  for (std::size_t i = 0; i < answers.size(); ++i)
    if (!isAnswer(answers[i], q.answers[i])) fail("MAKE wrote an answer that is none", run);
}

// The datastring EDIT starts from: whole, short, with a registration tail, or
// in the version-1.00 format.
std::string startingLine(const FuzzQuestionnaire& q, const std::string& number, unsigned kind,
                         std::string& prefix, std::string& answers) {
  answers.assign(q.answers.size(), 'A');
  // Half, rounded down: three answers leave "A", a single one leaves nothing.
  if (kind == 1) answers.resize(answers.size() / 2);
  // Two answers become "A042": the last letter gives way to '0' and two more digits follow, so the
  // string is longer than the questionnaire.
  if (kind == 2 && !answers.empty()) answers.back() = '0', answers += "42";
  prefix = kind == 3 ? "... Polldeck1.00:" : "... PD" + number + ":";
  return "Some message text.\n" + prefix + answers + " signature\n";
}

// Runs EDIT on a message holding the chosen datastring. A run that stops must leave the file
// untouched; one that finishes may change only the answers.
void checkEdit(const FuzzQuestionnaire& q, const std::string& number, unsigned kind,
               std::string_view keyboard) {
  const ScratchDir& dir = scratch();
  std::string prefix, before;
  std::string message = startingLine(q, number, kind, prefix, before);
  dir.write("edited.txt", message);
  RunResult run = runInProcess({"EDIT", dir.path(), dir.file("edited.txt")}, std::string(keyboard));
  std::string saved = dir.read("edited.txt");
  if (run.status == 1) {
    if (run.err != kNoMoreInput) fail("EDIT ended with an unexpected message", run);
    if (saved != message) fail("EDIT changed the file although it stopped", run);
    return;
  }
  if (run.status != 0 || !run.err.empty()) fail("EDIT ended with an unexpected status", run);
  // The message keeps every byte around the answers.
  std::string head = "Some message text.\n" + prefix;
  std::string tail = " signature\n";
  // The size test comes before the tail comparison so that neither subtraction can wrap and head
  // and tail cannot overlap.
  if (saved.compare(0, head.size(), head) != 0 || saved.size() < head.size() + tail.size() ||
      saved.compare(saved.size() - tail.size(), tail.size(), tail) != 0)
    fail("EDIT saved a file of another shape", run);
  std::string after = saved.substr(head.size(), saved.size() - head.size() - tail.size());
  if (after.size() < before.size()) fail("EDIT lost answers", run);
  // Starting from "A" in questionnaire 002, choosing B for question 3 may save "AAB": the first
  // letter is kept, the second is padding, the third is an answer.
  for (std::size_t i = 0; i < after.size(); ++i) {
    bool kept = i < before.size() && after[i] == before[i];
    bool answered = i < q.answers.size() && isAnswer(after[i], q.answers[i]);
    // A short string is padded with the first answer up to the edited place.
    bool padded = i >= before.size() && after[i] == 'A';
    if (!kept && !answered && !padded) fail("EDIT saved an answer that is none", run);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The questionnaires are written once per process, as no check changes them.
  static bool ready = [] {
    const std::vector<FuzzQuestionnaire>& all = questionnaires();
    for (std::size_t i = 0; i < all.size(); ++i)
      scratch().write("PD00" + std::to_string(i + 1) + ".cfg", all[i].text);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  resetState();
  // A choice byte of 10 picks index 2, questionnaire 003, and kind 1, the short datastring.
  unsigned choice = data[0];
  std::size_t which = choice % questionnaires().size();
  const FuzzQuestionnaire& q = questionnaires()[which];
  std::string number = "00" + std::to_string(which + 1);
  std::string_view keyboard(reinterpret_cast<const char*>(data) + 1, size - 1);
  checkMake(q, number, keyboard);
  unsigned kind = (choice >> 3) & 3;
  // Version-1.00 strings are read with questionnaire 100.
  if (kind == 3) scratch().write("PD100.cfg", q.text);
  checkEdit(q, number, kind, keyboard);
  resetState();
  return 0;
}
