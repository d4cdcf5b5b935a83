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
#include "safe_text.h"

namespace {

// Nothing of a tampered string's answers is shown: the warning stands alone.
std::string tamperWarning() {
  return std::string(PD_SIGN) +
         "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
         "output...\n\n\n";
}

}  // namespace

std::string personReport(const Profile& profile, ReportStyle style) {
  if (profile.verdict == Profile::Verdict::kTampered) return tamperWarning();
  std::string text = PD_SIGN;
  if (profile.verdict == Profile::Verdict::kShort)
    return text + "This is not a real Polldeck string...\n";
  const char* block = answerBlockFormat(style);
  for (const ProfileAnswer& a : profile.answers)
    text += format(block, a.question_text, a.answer_text);
  if (profile.registered)
    text += format("Registration #%s\n\n", safeText(profile.registration).c_str());
  return text;
}

void showPerson(const std::string& path) {
  Profile profile = decodeProfile(questionnaire, amem);
  if (profile.verdict == Profile::Verdict::kTampered) writeMessageToLamerUser(path);
  writeReport(path, personReport(profile, chosenReportStyle()));
}

void writeMessageToLamerUser(const std::string& path) { writeReport(path, tamperWarning()); }
