// READ, MAKE, EDIT and POLL on a questionnaire shelf, as values: what each
// shows and the file it writes, so that the browser page and the library can
// run them again and again in one process, on as many shelves as they like.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datastring/datastring.h"
#include "messages/sink.h"
#include "outcome.h"
#include "poll/count.h"
#include "poll/find.h"
#include "report/profile.h"
#include "report/style.h"
#include "safe_text.h"
#include "shelf/shelf.h"

// The datastring READ and EDIT take from the message (its bytes as stored) and
// the questionnaire it names: kind found, or the text READ ends with (as its
// report file holds it when report_file is set, else as the console shows it).
struct Located {
  ModeResult result;
  Datastring datastring;
  const ShelfEntry* entry = nullptr;  // sound, when found
};
Located locateInMessage(const Shelf& shelf, std::string_view message, bool report_file);
// The same for a message already searched.
Located locateInScan(const Shelf& shelf, const MessageScan& scan, bool report_file);

// READ: the report READ writes for the message (its bytes as stored) in style.
ModeResult readMessage(const Shelf& shelf, std::string_view message, ReportStyle style);

// READ with what its report is made of: the datastring, its questionnaire and
// the decoded profile, set when result is a profile, short or tampered.
struct Read {
  ModeResult result;
  Datastring datastring;
  const ShelfEntry* entry = nullptr;
  Profile profile;
};
Read readProfile(const Shelf& shelf, std::string_view message, ReportStyle style);
// The same for a message already searched, as mail is message by message.
Read readScanned(const Shelf& shelf, const MessageScan& scan, ReportStyle style);

// One choice per question, counted from 0; negative for none.
using Choices = std::vector<int>;

// MAKE: the file MAKE writes for questionnaire number with the answers chosen,
// as far as they go: complete only when every question has an answer, else
// what MAKE's file holds when the interview stops at the first one without.
struct Made {
  ModeResult result;  // made, or malformed / missing
  std::string datastring;
  bool complete = false;
  // The questions answered, counted from the first: the first without a
  // valid answer, when not complete.
  std::size_t answered = 0;
};
Made makeFile(const Shelf& shelf, const std::string& number, const Choices& choices);

// EDIT's start: the datastring in the message, its questionnaire, and the
// answers it holds as choices (none where a character names no answer, or in
// the last question's place when a registration tail starts there).
struct Found {
  ModeResult result;  // found, or notfound / missing / malformed
  Datastring datastring;
  const ShelfEntry* entry = nullptr;
  Choices choices;
};
Found findForEdit(const Shelf& shelf, std::string_view message);

// The answer that answers (a datastring's) hold for question q of cfg as a
// choice, as EDIT starts from it: -1 where the character names no answer or
// is missing, and for a question cfg does not have.
int choiceHeld(const Questionnaire& cfg, const std::string& answers, int q);

// EDIT: the datastring of the message with every choice that differs from it
// put in, as EDIT puts in the answers given again (a short string padded with
// the first answer), and the file EDIT saves. The prefix and whatever follows
// the last question's place stay. A message that is no datastring file (a
// signature, a mail) keeps every byte but its answers, as EDIT keeps it; one
// whose datastring shows only once decoded cannot be saved so (unplaced).
struct Edited {
  ModeResult result;  // edited, unplaced, or as findForEdit
  std::string datastring;
  std::string file;  // the bytes EDIT saves, when edited
};
Edited editMessage(const Shelf& shelf, std::string_view message, const Choices& choices);

// POLL: messages counted one by one against the questionnaires of the shelf
// as it stood at the start.
struct ShelfPoll {
  Shelf shelf;  // as it stood at the start
  PollCount count;
  bool failed = false;  // a vote named one of them: POLL ends there
};
ShelfPoll startPoll(const Shelf& shelf);
void pollMessage(ShelfPoll& poll, std::string_view message);
// Counts a mail message, its text as its reader shows it: one vote per sender,
// their latest message's (date in seconds since 1970, 0 when unknown).
void pollMail(ShelfPoll& poll, const std::string& sender, long long date, std::string_view text);

// Counts the messages a reading hands sink (see messages/messages.h) as POLL
// counts its files' messages: in plain text every qualifying line, in mail
// the last datastring as its sender's vote. Sets sink's message and text,
// which go through finder; both must outlive the reading, after which
// endMessage(finder) counts the last message. The reading stops once a vote
// names a malformed questionnaire (poll.failed).
void pollThrough(ShelfPoll& poll, MessageFinder& finder, MessageSink& sink);

// The count as POLL's report counts it: with each sender's vote in, which
// only the end of the messages settles. False when a vote names a
// malformed questionnaire.
bool settledCount(const ShelfPoll& poll, PollCount& count);

// POLL's report in style of what was counted, its questionnaires' texts as
// shown makes them.
ModeResult pollReport(const ShelfPoll& poll, ReportStyle style, TextRule shown = safeText);

// How many writers' votes the report counts.
long long pollWriters(const ShelfPoll& poll);
