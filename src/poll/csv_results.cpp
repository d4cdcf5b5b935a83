// POLL's report as CSV records for a spreadsheet.
#include "own_file.h"
#include "poll/escape.h"
#include "poll/results.h"

namespace {

// One line with the six columns of kCsvResultsFirstLine. question and answer go in unquoted, so
// callers pass digits or nothing there.
std::string record(const QuestionnaireTally& t, const std::string& question,
                   const std::string& question_text, const std::string& answer,
                   const std::string& answer_text, long long votes) {
  return csvField("PD" + t.number) + "," + question + "," + csvField(question_text) + "," + answer +
         "," + csvField(answer_text) + "," + std::to_string(votes) + "\n";
}

}  // namespace

// Texts pass through shown first and csvField after it, so the quoting fits what is really
// written.
std::string csvResults(const PollTally& tally, TextRule shown) {
  std::string csv = kCsvResultsFirstLine;
  for (const auto& [number, t] : tally.questionnaires) {
    for (int q = 0; q < t.cfg.questions; ++q) {
      // Questions are numbered from 1 but answers from 0: the first answer to the second question
      // is written as 2 and 0.
      std::string question = std::to_string(q + 1);
      std::string text = shown(questionText(t.cfg, q));
      // Entries of all questions share one numbering: with group 3, answer 2 takes its text from
      // entry 5.
      std::size_t group = answerGroupStart(t.cfg, q);
      const std::vector<long long>& votes = t.votes[static_cast<std::size_t>(q)];
      for (std::size_t n = 0; n < votes.size(); ++n)
        csv += record(t, question, text, std::to_string(n), shown(entryText(t.cfg, group + n)),
                      votes[n]);
      // Registrations are written once, after the last question's answers, with the answer column
      // empty.
      if (q == t.cfg.questions - 1 && t.registered > 0)
        csv += record(t, question, text, "", "no answer (registration)", t.registered);
    }
    if (t.missing) {
      csv += record(t, "", "questionnaire missing", "", "", t.not_found);
    } else {
      // Both lines are written even when their counts are 0.
      csv += record(t, "", "too short", "", "", t.too_short);
      csv += record(t, "", "tampered", "", "", t.tampered);
    }
  }
  return csv;
}
