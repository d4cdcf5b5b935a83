/*
 * Turns one datastring at a time into counts, keeping each questionnaire it has loaded in the
 * tally for later votes. countVote finds or makes the entry, decodes the answers against its
 * questionnaire, and raises either the writer and answer counts or one of the counts of strings
 * left out. It does not look for repeated votes: firstTimeSeen and offerMailVote settle that
 * separately, on a Voters.
 */
#include "poll/tally.h"

#include "report/profile.h"

namespace {

// The tally of questionnaire number, added on its first vote with what load
// gives for it; nullptr when its header is malformed.
QuestionnaireTally* tallyFor(PollTally& tally, const std::string& number, const std::string& path,
                             const LoadVoted& load) {
  auto found = tally.questionnaires.find(number);
  if (found != tally.questionnaires.end()) return &found->second;
  QuestionnaireTally fresh;
  fresh.number = number;
  fresh.path = path;
  LoadResult result = load(number, fresh.cfg);
  // Leaves before the entry is stored, so another vote for this number would call load again.
  if (result == LoadResult::kMalformed) return nullptr;
  fresh.missing = result == LoadResult::kUnreadable;
  for (int q = 0; q < fresh.cfg.questions; ++q) {
    // A negative count would become a huge size in the cast, so it gives an empty row instead.
    int answers = answerGroup(fresh.cfg, q).count;
    fresh.votes.emplace_back(static_cast<std::size_t>(answers > 0 ? answers : 0), 0);
  }
  // Map entries stay in place when others are added, so the pointer outlives later insertions.
  return &tally.questionnaires.emplace(number, std::move(fresh)).first->second;
}

void addVote(QuestionnaireTally& t, const Datastring& datastring) {
  if (t.missing) {
    ++t.not_found;
    return;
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
}

}  // namespace

bool countVote(PollTally& tally, const std::string& folder, const Datastring& datastring,
               const LoadVoted& load) {
  QuestionnaireTally* t =
      tallyFor(tally, datastring.number, folder + questionnaireFileName(datastring.number), load);
  if (!t) return false;
  addVote(*t, datastring);
  return true;
}

bool countVote(PollTally& tally, const std::string& folder, const Datastring& datastring) {
  return countVote(tally, folder, datastring,
                   [&folder](const std::string& number, Questionnaire& cfg) {
                     return loadQuestionnaire(folder + questionnaireFileName(number), cfg);
                   });
}

bool firstTimeSeen(Voters& voters, const Datastring& datastring) {
  return voters.seen_strings.insert(datastring.prefix + datastring.answers).second;
}

void offerMailVote(Voters& voters, const std::string& sender, long long time,
                   const Datastring& datastring) {
  auto found = voters.by_sender.find(sender);
  if (found != voters.by_sender.end()) {
    // With 200 held, a vote dated 100 is dropped and another dated 200 replaces it. One dated 0
    // replaces it too and leaves 0 held, so the next vote wins whatever its date.
    const Voters::MailVote& held = found->second;
    // A message dated earlier than the vote held is an older one, wherever it stands.
    if (time != 0 && held.time != 0 && time < held.time) return;
  }
  voters.by_sender[sender] = {time, datastring};
}
