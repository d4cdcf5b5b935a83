#include "report/report.h"

#include <ostream>

#include "command.h"
#include "datastring/datastring.h"
#include "dostext.h"
#include "format.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"

namespace {

void writeAnswerBlock(DosOutput& out, const char* question, const char* answer) {
  if (ANSI)
    out.write(format("\x1b[32m%s\x1b[0m\n%s\n\n", question, answer));
  else if (MAIL)
    out.write(format("> %s\n%s\n\n", question, answer));
  else
    out.write(format("%s\n%s\n\n", question, answer));
}

// The registration tail as it may be shown: at most nine characters, and no
// control characters that could steer the reader's terminal.
std::string shownRegistration(std::size_t from) {
  std::string tail = amem.substr(from, kRegistrationLength);
  for (char& c : tail) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return tail;
}

[[noreturn]] void closeAndExit(DosOutput& out, const std::string& path) {
  if (!out.close()) {
    *con_err << format("Can't write to \"%s\"...\n", path.c_str()) << std::flush;
    cleanExit(1);
  }
  cleanExit(0);
}

}  // namespace

void showPerson(const std::string& path) {
  DosOutput out;
  if (!out.open(path)) {
    *con_err << format("Can't open \"%s\"...\n", path.c_str()) << std::flush;
    cleanExit(1);
  }
  out.write(PD_SIGN);
  if (amem.size() < static_cast<std::size_t>(QUESTIONS)) {
    out.write("This is not a real Polldeck string...\n");
    closeAndExit(out, path);
  }
  std::size_t group = 0;
  for (int q = 0; q < QUESTIONS; ++q) {
    std::size_t at = static_cast<std::size_t>(q);
    if (q == QUESTIONS - 1 && amem[at] == kRegistrationMark) {
      out.write(format("Registration #%s\n\n", shownRegistration(at + 1).c_str()));
      break;
    }
    int count = answerCount(group);
    int n = answerNumber(amem[at]);
    if (n < 0 || n >= count) {
      out.close();
      writeMessageToLamerUser(path);
    }
    writeAnswerBlock(out, questionText(q), entryText(group + static_cast<std::size_t>(n)));
    group = nextAnswerGroup(group);
  }
  closeAndExit(out, path);
}

void writeMessageToLamerUser(const std::string& path) {
  DosOutput out;
  if (out.open(path)) {
    out.write(PD_SIGN);
    out.write(
        "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
        "output...\n\n\n");
    // A warning that did not reach the file is a failure like a lost report.
    closeAndExit(out, path);
  }
  cleanExit(0);
}
