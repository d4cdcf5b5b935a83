/*
 * Runs READ, MAKE, EDIT and POLL against a shelf handed in, and returns what each would show or
 * save instead of writing it. READ and EDIT share one path: the message is scanned, a datastring
 * chosen, its questionnaire looked up and loaded, and a null entry tells the caller to stop with
 * the result it was given. MAKE starts from a questionnaire number instead. POLL gathers votes in
 * a ShelfPoll over many calls; its reports work on copies of the count, and a failure, once set,
 * stays.
 */
#include "shelf/modes.h"

#include "charset.h"
#include "datastring/locator.h"
#include "exit.h"
#include "interview/edit.h"
#include "interview/make.h"
#include "poll/results.h"
#include "questionnaire/questionnaire.h"
#include "report/profile.h"
#include "report/report.h"

namespace {

const char* const kUnplacedMessage = "The datastring cannot be changed where it stands...\n";

ModeResult notFound(bool report_file) { return resultOf(notFoundFailure(), report_file); }

ModeResult malformed() { return resultOf(malformedFailure(), true); }

// False, with failure set, when the questionnaire cannot be used.
bool usable(const Shelf& shelf, const ShelfEntry* entry, const std::string& number,
            ModeResult& failure) {
  Failure why;
  // Callers read entry->cfg only after this has returned true.
  if (!loadFailed(loadFromShelf(entry), shelf.folder + questionnaireFileName(number), why))
    return true;
  failure = resultOf(why, true);
  return false;
}

// A list shorter than the questionnaire counts as unanswered from its end on: with choices {2, 0},
// question 1 gives 0 and question 2 gives -1. A negative q turns into a huge index and gives -1 as
// well.
int choiceFor(const Choices& choices, int q) {
  return static_cast<std::size_t>(q) < choices.size() ? choices[static_cast<std::size_t>(q)] : -1;
}

}  // namespace

Located locateInMessage(const Shelf& shelf, std::string_view message, bool report_file) {
  return locateInScan(shelf, scanText(message), report_file);
}

Located locateInScan(const Shelf& shelf, const MessageScan& scan, bool report_file) {
  Located located;
  if (!chooseDatastring(scan, located.datastring)) {
    located.result = notFound(report_file);
    return located;
  }
  const ShelfEntry* entry = findOnShelf(shelf, located.datastring.number);
  // The datastring is already filled in here, so a caller still learns which one was found when
  // its questionnaire cannot be used; entry stays null.
  if (!usable(shelf, entry, located.datastring.number, located.result)) return located;
  located.entry = entry;
  located.result = {ModeKind::kFound, located.datastring.prefix + located.datastring.answers,
                    false};
  return located;
}

Read readProfile(const Shelf& shelf, std::string_view message, ReportStyle style) {
  return readScanned(shelf, scanText(message), style);
}

Read readScanned(const Shelf& shelf, const MessageScan& scan, ReportStyle style) {
  Located located = locateInScan(shelf, scan, true);
  Read read;
  read.result = located.result;
  read.datastring = located.datastring;
  if (!located.entry) return read;
  read.entry = located.entry;
  // The profile points into the texts of this entry's cfg, so a Read must not be used once that is
  // gone.
  read.profile = decodeProfile(read.entry->cfg, read.datastring.answers);
  read.result = readReport(read.profile, style);
  return read;
}

ModeResult readMessage(const Shelf& shelf, std::string_view message, ReportStyle style) {
  return readProfile(shelf, message, style).result;
}

Made makeFile(const Shelf& shelf, const std::string& number, const Choices& choices) {
  Made made;
  const ShelfEntry* entry = findOnShelf(shelf, number);
  if (!usable(shelf, entry, number, made.result)) return made;
  const Questionnaire& cfg = entry->cfg;
  std::string prefix = madePrefix(cfg.number);
  std::string answers;
  for (int q = 0; q < cfg.questions; ++q) {
    int choice = choiceFor(choices, q);
    // The first question without a valid choice ends the string, since an answer is known only by
    // its position. With three questions and choices {1, -1, 0} one character is written, answered
    // is 1, and the last choice is dropped.
    if (choice < 0 || choice >= answerGroup(cfg, q).count) break;
    answers += answerChar(choice);
  }
  made.answered = answers.size();
  made.complete = made.answered == static_cast<std::size_t>(cfg.questions);
  made.datastring = prefix + answers;
  made.result = {ModeKind::kMade, madeFileText(prefix, answers, made.complete)};
  return made;
}

Found findForEdit(const Shelf& shelf, std::string_view message) {
  Found found;
  // EDIT writes no file when it cannot start: its texts are the console's.
  Located located = locateInMessage(shelf, message, false);
  found.result = located.result;
  found.datastring = located.datastring;
  if (!located.entry) {
    // usable asks for a report file's result whatever report_file says, so the mark is cleared
    // here.
    found.result.file = false;
    return found;
  }
  found.entry = located.entry;
  const Questionnaire& cfg = found.entry->cfg;
  for (int q = 0; q < cfg.questions; ++q)
    found.choices.push_back(choiceHeld(cfg, found.datastring.answers, q));
  return found;
}

int choiceHeld(const Questionnaire& cfg, const std::string& answers, int q) {
  if (q < 0 || q >= cfg.questions) return -1;
  std::size_t at = static_cast<std::size_t>(q);
  // A character past the end of answers and one that names too high an answer both end as -1:
  // where a question has 3 answers, number 2 is kept and number 3 is not.
  int n = at < answers.size() ? answerNumber(answers[at]) : -1;
  return n >= 0 && n < answerGroup(cfg, q).count ? n : -1;
}

Edited editMessage(const Shelf& shelf, std::string_view message, const Choices& choices) {
  Edited edited;
  Found found = findForEdit(shelf, message);
  edited.result = found.result;
  // locateInScan sets kFound only together with entry, so entry can be followed below.
  if (found.result.kind != ModeKind::kFound) return edited;
  const Questionnaire& cfg = found.entry->cfg;
  std::string answers = found.datastring.answers;
  for (int q = 0; q < cfg.questions; ++q) {
    int choice = choiceFor(choices, q);
    // Unlike in makeFile, an invalid choice is skipped and the later ones still count; the -1 that
    // findForEdit gives for an unreadable answer thus puts nothing in its place.
    if (choice >= 0 && choice < answerGroup(cfg, q).count)
      setAnswer(answers, q, answerChar(choice));
  }
  edited.datastring = found.datastring.prefix + answers;
  // Set before the file is made, and overwritten below when the new answers cannot be put into the
  // message. The datastring stays set even then.
  edited.result = {ModeKind::kEdited, editedFileText(edited.datastring)};
  // The message is what was read: one that does not hold its datastring
  // where it stands cannot be saved with it.
  EditSave save = editedBytes(message, found.datastring, answers, edited.file);
  if (save == EditSave::kUnplaced || save == EditSave::kElsewhere)
    edited.result = {ModeKind::kUnplaced, kUnplacedMessage, false};
  return edited;
}

ShelfPoll startPoll(const Shelf& shelf) {
  ShelfPoll poll;
  poll.shelf = shelf;
  return poll;
}

namespace {

CountVote voteOf(const ShelfPoll& poll) {
  // The function holds a reference to the caller's poll, not a copy, so poll must stay in place
  // for as long as the function may be called.
  return [&poll](PollTally& tally, const Datastring& datastring) {
    return countVote(tally, poll.shelf.folder, datastring,
                     [&poll](const std::string& number, Questionnaire& cfg) {
                       const ShelfEntry* entry = findOnShelf(poll.shelf, number);
                       LoadResult result = loadFromShelf(entry);
                       // entry is followed only after a successful load; any other outcome goes
                       // back to countVote with cfg untouched.
                       if (result == LoadResult::kLoaded) cfg = entry->cfg;
                       return result;
                     });
  };
}

}  // namespace

bool settledCount(const ShelfPoll& poll, PollCount& count) {
  count = poll.count;
  // The senders' votes go into the caller's copy, so poll can count further messages and be
  // settled again without counting a vote twice. After a failure count is still overwritten, but
  // without those votes.
  return !poll.failed && countSenderVotes(count, voteOf(poll));
}

void pollMessage(ShelfPoll& poll, std::string_view message) {
  if (poll.failed) return;
  if (!countMessageText(poll.count, message, voteOf(poll))) poll.failed = true;
}

void pollMail(ShelfPoll& poll, const std::string& sender, long long date, std::string_view text) {
  if (poll.failed) return;
  MessageStart start;
  start.mail = true;
  start.sender = sender;
  // A date of 0 means unknown, so it is marked as undated rather than taken for the first second
  // of 1970.
  start.dated = date != 0;
  start.date = date;
  FoundLines none;
  if (!countMessageEnd(poll.count, start, none, scanText(text), voteOf(poll))) poll.failed = true;
}

void pollThrough(ShelfPoll& poll, MessageFinder& finder, MessageSink& sink) {
  countThrough(poll.count, voteOf(poll), poll.failed, finder, sink);
}

ModeResult pollReport(const ShelfPoll& poll, ReportStyle style, TextRule shown) {
  if (poll.failed) return malformed();
  // The report is made from a copy, so it can be asked for midway and the counting go on
  // afterwards.
  PollCount count = poll.count;
  // The page and the library have no console setting: questionnaires not in
  // UTF-8 were written on DOS.
  return pollOutcome(count, voteOf(poll), style, shown, kDosCodePage);
}

long long pollWriters(const ShelfPoll& poll) {
  PollCount count;
  long long writers = 0;
  // A failed poll gives 0, even if votes were counted before the failure.
  if (!settledCount(poll, count)) return writers;
  // Each questionnaire's writers are added up on their own: 3 for one and 2 for another give 5,
  // even if somebody answered both.
  for (const auto& [number, tally] : count.tally.questionnaires) writers += tally.writers;
  return writers;
}
