#include "poll/tally.h"

#include "report/profile.h"

namespace {

QuestionnaireTally& tallyFor(PollTally& tally, const std::string& folder, const std::string& number,
                             bool& malformed) {
  auto found = tally.questionnaires.find(number);
  malformed = false;
  if (found != tally.questionnaires.end()) return found->second;
  QuestionnaireTally fresh;
  fresh.number = number;
  fresh.path = folder + questionnaireFileName(number);
  LoadResult result = loadQuestionnaire(fresh.path, fresh.cfg);
  if (result == LoadResult::kMalformed) {
    malformed = true;
    static QuestionnaireTally none;
    return none;
  }
  fresh.missing = result == LoadResult::kUnreadable;
  for (int q = 0; q < fresh.cfg.questions; ++q) {
    int answers = answerCount(fresh.cfg, answerGroupStart(fresh.cfg, q));
    fresh.votes.emplace_back(static_cast<std::size_t>(answers > 0 ? answers : 0), 0);
  }
  return tally.questionnaires.emplace(number, std::move(fresh)).first->second;
}

}  // namespace

bool countVote(PollTally& tally, const std::string& folder, const Datastring& datastring) {
  bool malformed = false;
  QuestionnaireTally& t = tallyFor(tally, folder, datastring.number, malformed);
  if (malformed) return false;
  if (t.missing) {
    ++t.not_found;
    return true;
  }
  Profile profile = decodeProfile(t.cfg, datastring.answers);
  if (profile.verdict == Profile::Verdict::kShort) {
    ++t.too_short;
  } else if (profile.verdict == Profile::Verdict::kTampered) {
    ++t.tampered;
  } else {
    ++t.writers;
    for (const ProfileAnswer& a : profile.answers)
      ++t.votes[static_cast<std::size_t>(a.question)][static_cast<std::size_t>(a.answer)];
    if (profile.registered) ++t.registered;
  }
  return true;
}

bool firstTimeSeen(Voters& voters, const Datastring& datastring) {
  return voters.seen_strings.insert(datastring.prefix + datastring.answers).second;
}

void offerMailVote(Voters& voters, const std::string& sender, long long time,
                   const Datastring& datastring) {
  auto found = voters.by_sender.find(sender);
  if (found != voters.by_sender.end()) {
    const Voters::MailVote& held = found->second;
    // A message dated earlier than the vote held is an older one, wherever it stands.
    if (time != 0 && held.time != 0 && time < held.time) return;
  }
  voters.by_sender[sender] = {time, datastring};
}
