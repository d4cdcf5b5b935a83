// POLL's count: every writer's datastring decoded against its questionnaire
// and added to the results of that questionnaire.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "datastring/datastring.h"
#include "questionnaire/questionnaire.h"

// The results of one questionnaire.
struct QuestionnaireTally {
  std::string number;  // as the datastrings name it
  std::string path;    // the questionnaire's file
  bool missing = false;
  Questionnaire cfg;
  long long writers = 0;                      // votes counted
  std::vector<std::vector<long long>> votes;  // per question, per answer
  long long registered = 0;  // votes with a registration tail: no answer to the last question
  long long too_short = 0;   // strings READ would call not real
  long long tampered = 0;    // strings with a character that names no answer
  long long not_found = 0;   // strings whose questionnaire file is missing
};

// Everything POLL counted, questionnaires in the order of their numbers.
struct PollTally {
  std::map<std::string, QuestionnaireTally> questionnaires;
  bool plain_votes = false;  // some votes came from plain message files
  bool mail_votes = false;   // some came from mail, one per sender
  bool base_votes = false;   // some came from message bases, one per writer
};

// Where the questionnaires votes name come from: fills cfg with questionnaire
// number and says whether it loaded, cannot be read (its votes then count as
// not found) or has a malformed header.
using LoadVoted = std::function<LoadResult(const std::string& number, Questionnaire& cfg)>;

// Counts the datastring against the questionnaire it names, which load gives
// once per number; its file is named folder and its file name. False when
// that questionnaire's header is malformed; then nothing was counted.
bool countVote(PollTally& tally, const std::string& folder, const Datastring& datastring,
               const LoadVoted& load);

// The same with the questionnaire loaded from its file in folder.
bool countVote(PollTally& tally, const std::string& folder, const Datastring& datastring);

// Who has voted already, so that each writer counts once: in plain message
// files every distinct datastring is one writer; in mail the sender is, and
// their latest message with a datastring gives the vote.
struct Voters {
  std::unordered_set<std::string> seen_strings;
  struct MailVote {
    long long time = 0;  // the message's date, seconds since 1970; 0 when unknown
    Datastring datastring;
  };
  std::map<std::string, MailVote> by_sender;
};

// True the first time a plain message file's datastring is met.
bool firstTimeSeen(Voters& voters, const Datastring& datastring);

// Keeps datastring as sender's vote, unless the vote held came from a message
// dated later. Where either date is unknown (0), the message read later counts.
void offerMailVote(Voters& voters, const std::string& sender, long long time,
                   const Datastring& datastring);
