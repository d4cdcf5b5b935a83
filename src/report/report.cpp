#include "report/report.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/profile.h"
#include "report/style.h"

namespace {

// The registration tail as it may be shown: no control characters that could
// steer the reader's terminal.
std::string shownRegistration(std::string tail) {
  for (char& c : tail) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return tail;
}

[[noreturn]] void failToOpen(const std::string& path) {
  *con_err << format("Can't open \"%s\"...\n", path.c_str()) << std::flush;
  cleanExit(1);
}

// A report that did not reach the file completely is a failure, not a result.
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
  if (!out.open(path)) failToOpen(path);
  out.write(PD_SIGN);
  Profile profile = decodeProfile(questionnaire, amem);
  if (profile.verdict == Profile::Verdict::kShort) {
    out.write("This is not a real Polldeck string...\n");
    closeAndExit(out, path);
  }
  if (profile.verdict == Profile::Verdict::kTampered) {
    out.close();
    writeMessageToLamerUser(path);
  }
  const char* block = answerBlockFormat(chosenReportStyle());
  for (const ProfileAnswer& a : profile.answers)
    out.write(format(block, a.question_text, a.answer_text));
  if (profile.registered)
    out.write(format("Registration #%s\n\n", shownRegistration(profile.registration).c_str()));
  closeAndExit(out, path);
}

void writeMessageToLamerUser(const std::string& path) {
  // The report written so far names answers of a tampered string; it must not
  // stay behind as if it were the profile, so failing to replace it is a failure.
  DosOutput out;
  if (!out.open(path)) failToOpen(path);
  out.write(PD_SIGN);
  out.write(
      "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
      "output...\n\n\n");
  closeAndExit(out, path);
}
