/*
 * Turns a decoded profile into READ's text and sends it to its place. personReport picks the text
 * by the verdict, and readReport pairs it with a kind, so a caller can keep both as a value.
 * showPerson does the same for the run's own questionnaire and amem, then hands the text to
 * writeReport, which ends the run.
 */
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
#include "terminal.h"

namespace {

ModeKind kindOf(Profile::Verdict verdict) {
  switch (verdict) {
    case Profile::Verdict::kShort:
      return ModeKind::kShort;
    case Profile::Verdict::kTampered:
      return ModeKind::kTampered;
    // kComplete lands here, and so would any verdict added to the enum later.
    default:
      return ModeKind::kProfile;
  }
}

// Nothing of a tampered string's answers is shown: the warning stands alone.
std::string tamperWarning() {
  return std::string(PD_SIGN) +
         "This person is a loser! Why?\nBecause he deliberately tried to make Polldeck fuck up its "
         "output...\n\n\n";
}

}  // namespace

std::string asStored(std::string_view text) { return std::string(text); }

std::string personReport(const Profile& profile, ReportStyle style, TextRule shown) {
  if (profile.verdict == Profile::Verdict::kTampered) return tamperWarning();
  std::string text = PD_SIGN;
  if (profile.verdict == Profile::Verdict::kShort)
    return text + "This is not a real Polldeck string...\n";
  const char* block = answerBlockFormat(style);
  // The question fills the first %s and the answer the second: in the mail style "Tea?" and "Yes"
  // become "> Tea?", "Yes" and a blank line.
  for (const ProfileAnswer& a : profile.answers)
    text += format(block, shown(a.question_text).c_str(), shown(a.answer_text).c_str());
  // The tail goes through safeText whatever shown is, so a report file too gets '?' for its
  // control characters.
  if (profile.registered)
    text += format("Registration #%s\n\n", safeText(profile.registration).c_str());
  return text;
}

ModeResult readReport(const Profile& profile, ReportStyle style, TextRule shown) {
  return {kindOf(profile.verdict), personReport(profile, style, shown)};
}

void showPerson(const std::string& path) {
  // The console gets the questionnaire's texts without their control
  // characters; a report file keeps its bytes.
  TextRule shown = isStandardStream(path) ? consoleText : asStored;
  ModeResult report = readReport(decodeProfile(questionnaire, amem), chosenReportStyle(), shown);
  // This call ends the run, so the next line is reached only for the other kinds.
  if (report.kind == ModeKind::kTampered) writeMessageToLamerUser(path);
  writeReport(path, report.text);
}

void writeMessageToLamerUser(const std::string& path) { writeReport(path, tamperWarning()); }
