/*
 * Pairs each question with the character at its place in the answer string and stops at the first
 * character that names no answer, keeping the answers decoded before it.
 */
#include "report/profile.h"

#include "datastring/datastring.h"
#include "questionnaire/questionnaire.h"

Profile decodeProfile(const Questionnaire& cfg, const std::string& answers) {
  Profile profile;
  // Every index read below relies on this length test; a registration mark counts as a character
  // too.
  if (answers.size() < static_cast<std::size_t>(cfg.questions)) {
    profile.verdict = Profile::Verdict::kShort;
    return profile;
  }
  for (int q = 0; q < cfg.questions; ++q) {
    std::size_t at = static_cast<std::size_t>(q);
    // In the last question's place, '0' starts a registration tail instead.
    if (q == cfg.questions - 1 && answers[at] == kRegistrationMark) {
      profile.registered = true;
      profile.registration = answers.substr(at + 1, kRegistrationLength);
      break;
    }
    int n = answerNumber(answers[at]);
    if (n < 0 || n >= answerGroup(cfg, q).count) {
      profile.verdict = Profile::Verdict::kTampered;
      return profile;
    }
    profile.answers.push_back({q, n, questionText(cfg, q), answerText(cfg, q, n)});
  }
  return profile;
}
