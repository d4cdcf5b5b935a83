#include "report/report.h"

#include <ostream>

#include "dostext.h"
#include "exit.h"
#include "format.h"
#include "polldeck.h"
#include "questionnaire/questionnaire.h"
#include "report/profile.h"
#include "report/report_file.h"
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

}  // namespace

void showPerson(const std::string& path) {
  Profile profile = decodeProfile(questionnaire, amem);
  if (profile.verdict == Profile::Verdict::kTampered) writeMessageToLamerUser(path);
  std::string text = PD_SIGN;
  if (profile.verdict == Profile::Verdict::kShort) {
    text += "This is not a real Polldeck string...\n";
  } else {
    const char* block = answerBlockFormat(chosenReportStyle());
    for (const ProfileAnswer& a : profile.answers)
      text += format(block, a.question_text, a.answer_text);
    if (profile.registered)
      text += format("Registration #%s\n\n", shownRegistration(profile.registration).c_str());
  }
  writeReport(path, text);
}

void writeMessageToLamerUser(const std::string& path) {
  // Nothing of a tampered string's answers is shown: the warning stands alone.
  writeReport(path, std::string(PD_SIGN) +
                        "This person is a loser! Why?\nBecause he deliberately tried to make "
                        "Polldeck fuck up its output...\n\n\n");
}
